#pragma once

// A console reporter that also prints the ratios of named benchmarks' times, from the medians when the
// benchmarks ran repeated (make bench runs them three times, interleaved).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace benchratio {

struct Ratio {
    std::string label;
    std::string numerator; // benchmark name as reported, without the aggregate suffix
    std::string denominator;
    bool cpu = false; // CPU time instead of real time: both sides run in this process
    // The statements each side must have run whole, as its counter `ran` says, for the ratio to mean anything
    // (0: not counted).
    double minimum = 0;
    std::string ran = "statements";
};

class Reporter : public benchmark::ConsoleReporter {
public:
    // Plain text when the output is not a terminal (make bench gathers it with grep).
    explicit Reporter(std::vector<Ratio> ratios)
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular), ratios_(std::move(ratios))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            const std::string name = r.run_name.str();
            const std::pair<double, double> times{r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            for (const Ratio& ratio : ratios_) {
                const auto counted = r.counters.find(ratio.ran);
                if (r.error_occurred)
                    ran_[name] = -1;
                else if (counted != r.counters.end() && !ran_.count(name))
                    ran_[name] = counted->second.value;
            }
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median")
                    medians_[name] = times;
            } else {
                single_[name] = times;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Ratio& ratio : ratios_) {
            const double a = time(ratio.numerator, ratio.cpu);
            const double b = time(ratio.denominator, ratio.cpu);
            const double fewest = std::min(find(ran_, ratio.numerator), find(ran_, ratio.denominator));
            if (ratio.minimum > 0 && fewest < ratio.minimum) {
                std::printf("ratio %s: none, a side ran %s of the %.0f statements it must run whole\n",
                            ratio.label.c_str(), fewest < 0 ? "not all" : std::to_string(long(fewest)).c_str(),
                            ratio.minimum);
                continue;
            }
            if (a > 0 && b > 0)
                std::printf("ratio %s (%s time): %.2f\n", ratio.label.c_str(), ratio.cpu ? "CPU" : "real",
                            a / b);
        }
        std::fflush(stdout);
    }

private:
    // By exact name, or by the name followed by its "/..." options.
    using Times = std::map<std::string, std::pair<double, double>>; // real, CPU
    static double find(const Times& times, const std::string& name, bool cpu)
    {
        for (const auto& [key, value] : times)
            if (key == name || key.rfind(name + "/", 0) == 0)
                return cpu ? value.second : value.first;
        return 0;
    }
    static double find(const std::map<std::string, double>& ran, const std::string& name)
    {
        double fewest = 0;
        bool any = false;
        for (const auto& [key, value] : ran)
            if (key == name || key.rfind(name + "/", 0) == 0 || key.rfind(name + "_", 0) == 0) {
                fewest = any ? std::min(fewest, value) : value;
                any = true;
            }
        return fewest;
    }
    double time(const std::string& name, bool cpu) const
    {
        const double median = find(medians_, name, cpu);
        return median > 0 ? median : find(single_, name, cpu);
    }

    std::vector<Ratio> ratios_;
    std::map<std::string, double> ran_; // statements each run counted; -1 when one did not run whole
    Times medians_;
    Times single_;
};

} // namespace benchratio
