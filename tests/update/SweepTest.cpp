#include "ChainWalk.h"

#include <QHash>
#include <gtest/gtest.h>

#include <memory>

// The whole chain from every key it can meet, by the engine's own pass rule with a recording executor in
// place of the database: each start must reach the end key, write keys that rise except at the tables'
// backward links, and run no step twice. A day past the driver's fill-in bound (04/11/2025) that is no step key
// is the exception: the run ends there without writing.

namespace {

using namespace catalogues;
using Kind = Catalogue::Pass::Kind;

const QString kLastKey = QStringLiteral("10/10/2026");

// The steps a run ran, one bit per step of the chain.
class StepSet {
public:
    explicit StepSet(size_t size = 0) : words_((size + 63) / 64) {}
    bool has(size_t i) const { return (words_[i / 64] >> (i % 64)) & 1; }
    void add(size_t i) { words_[i / 64] |= quint64(1) << (i % 64); }
    bool meets(const StepSet& o) const
    {
        for (size_t w = 0; w < words_.size(); ++w)
            if (words_[w] & o.words_[w])
                return true;
        return false;
    }
    void unite(const StepSet& o)
    {
        for (size_t w = 0; w < words_.size(); ++w)
            words_[w] |= o.words_[w];
    }

private:
    std::vector<quint64> words_;
};

// A run without a database: a step's actions are only looked at for what decides the key (a question whose
// automatic answer ends the run).
class RecordingRun {
public:
    RecordingRun(const std::vector<const Catalogue*>& chain, const QHash<const Step*, size_t>& ids,
                 const QHash<QString, std::shared_ptr<StepSet>>& done)
        : chain_(chain), ids_(ids), done_(done), ran_(ids.size())
    {
    }

    // Runs from `start`; false (with `failure`) when the run breaks a rule.
    bool run(const QString& start)
    {
        key_ = start;
        for (const Catalogue* c : chain_) {
            if (!call(*c))
                return false;
            if (stopped_)
                break;
        }
        if (!stopped_ && !StepKey::equals(key_, kLastKey))
            return fail(QStringLiteral("the run ends at '") + key_ + QLatin1Char('\''));
        return true;
    }

    const StepSet& ran() const { return ran_; }
    QString failure;
    QStringList written;

private:
    // A catalogue call: its predecessors first, then its loop.
    bool call(const Catalogue& c)
    {
        if (c.predecessor && (!call(c.predecessor()) || stopped_))
            return !failure.size();
        return loop(c);
    }

    bool loop(const Catalogue& c)
    {
        bool preKeyDone = false;
        for (int passes = 0; passes < 20000; ++passes) {
            const Catalogue::Pass pass = c.passFor(key_);
            switch (pass.kind) {
            case Kind::Leave:
                return true;
            case Kind::Invalid:
                return fail(QStringLiteral("no date: '") + key_ + QLatin1Char('\''));
            case Kind::PreKey:
                if (preKeyDone)
                    return fail(QStringLiteral("the first key was not stored"));
                preKeyDone = true;
                break;
            case Kind::Step: {
                const size_t id = ids_.value(pass.step);
                if (ran_.has(id))
                    return fail(QStringLiteral("the step ") + pass.step->keys.first() +
                                QStringLiteral(" ran twice"));
                ran_.add(id);
                if (endsTheRun(pass.step->actions))
                    return fail(QStringLiteral("the step ") + pass.step->keys.first() +
                                QStringLiteral(" ends the run in the automatic mode"));
                break;
            }
            case Kind::FillDay:
                break;
            }
            if (!write(pass.kind == Kind::Step ? pass.step : nullptr, pass.next))
                return false;
            if (stopped_)
                return true;
            if (pass.kind == Kind::Step && c.leaveAfterLastStep && pass.step == &c.steps.back())
                return true;
        }
        return fail(QStringLiteral("the loop does not end"));
    }

    bool write(const Step* step, const QString& next)
    {
        const std::optional<QDate> from = StepKey::parse(key_);
        const std::optional<QDate> to = StepKey::parse(next);
        const bool backwardLink = step && from && to && *to < *from;
        if (from && to && !backwardLink && *to <= *from)
            return fail(QStringLiteral("the key goes from ") + key_ + QStringLiteral(" to ") + next);
        written << next;
        key_ = next;
        // From here the run is the one that starts at this key, already checked: its steps join this run's.
        if (const auto it = done_.constFind(to ? StepKey::format(*to) : next); it != done_.constEnd()) {
            if (ran_.meets(**it))
                return fail(QStringLiteral("a step runs twice after ") + next);
            ran_.unite(**it);
            stopped_ = true;
        }
        return true;
    }

    static bool endsTheRun(const Actions& actions)
    {
        bool ends = false;
        chainwalk::forEachAutomatic(actions, [&](const Action& a) {
            if (const auto* q = std::get_if<Question>(&a.v))
                ends = ends || (q->noEndsCatalogue && q->automaticAnswer != platform::Yes);
        });
        return ends;
    }

    bool fail(const QString& why)
    {
        failure = why;
        return false;
    }

    const std::vector<const Catalogue*>& chain_;
    const QHash<const Step*, size_t>& ids_;
    const QHash<QString, std::shared_ptr<StepSet>>& done_;
    StepSet ran_;
    QString key_;
    bool stopped_ = false;
};

bool isStepKey(const std::vector<const Catalogue*>& chain, const QString& key)
{
    for (const Catalogue* c : chain)
        if (c->find(key))
            return true;
    return false;
}

} // namespace

TEST(SweepTest, EveryStartReachesTheEndKeyRisingAndRunningEachStepOnce)
{
    const std::vector<const Catalogue*> chain = chainwalk::catalogues();
    QHash<const Step*, size_t> ids;
    QStringList starts;
    QStringList backwardLinks;
    for (const Catalogue* c : chain)
        for (const Step& s : c->steps) {
            ids.insert(&s, size_t(ids.size()));
            for (const QString& k : s.keys) {
                // A key that is no date (31/09/2004) is still a start: its step is found by its text.
                const std::optional<QDate> at = StepKey::parse(k);
                starts << (at ? StepKey::format(*at) : k);
                const std::optional<QDate> next = StepKey::parse(s.next);
                if (at && next && *next < *at)
                    backwardLinks << k + QStringLiteral(" -> ") + s.next;
            }
        }
    // The ways back the tables hold; every other key written is later than the one before it.
    EXPECT_EQ(backwardLinks.join(QStringLiteral(", ")),
              QStringLiteral("06/03/2006 -> 29/01/2006, 28/11/2011 -> 12/01/2011, 24/06/2026 -> 07/06/2026"));
    for (QDate d(2004, 9, 6); d <= QDate(2026, 10, 10); d = d.addDays(1))
        starts << StepKey::format(d);
    // Latest first, so that a run can stop where the run of a later start, already checked, takes over (a key
    // that is no date comes first: nothing takes over from it).
    const auto order = [](const QString& k) { return StepKey::parse(k).value_or(QDate(9999, 1, 1)); };
    std::sort(starts.begin(), starts.end(),
              [&](const QString& a, const QString& b) { return order(a) > order(b); });
    starts.removeDuplicates();

    QHash<QString, std::shared_ptr<StepSet>> done;
    // Past the driver's fill-in bound a key that is no step key ends the run where it is: nothing takes it
    // on.
    const QDate lastFilled = update::stepsFrom2024().fillBound;
    int checked = 0;
    int stranded = 0;
    for (const QString& start : starts) {
        RecordingRun run(chain, ids, done);
        const bool ok = run.run(start);
        const std::optional<QDate> date = StepKey::parse(start);
        if (date && *date > lastFilled && !StepKey::equals(start, kLastKey) && !isStepKey(chain, start)) {
            EXPECT_FALSE(ok) << start.toStdString();
            EXPECT_TRUE(run.written.isEmpty()) << start.toStdString();
            ++stranded;
            continue;
        }
        ASSERT_TRUE(ok) << "from " << start.toStdString() << ": " << run.failure.toStdString();
        done.insert(start, std::make_shared<StepSet>(run.ran()));
        ++checked;
    }
    EXPECT_GT(checked, 7000);
    EXPECT_GT(stranded, 0);
    // The empty key: the first key, then the whole chain.
    RecordingRun fromEmpty(chain, ids, done);
    ASSERT_TRUE(fromEmpty.run(QString())) << fromEmpty.failure.toStdString();
    EXPECT_EQ(fromEmpty.written.value(0), QStringLiteral("06/09/2004"));
}

// The shortcut above takes a run that reaches a checked key for the run from that key; a few whole runs,
// without it, must agree.
TEST(SweepTest, WholeRunsAgreeWithTheShortcut)
{
    const std::vector<const Catalogue*> chain = chainwalk::catalogues();
    QHash<const Step*, size_t> ids;
    for (const Catalogue* c : chain)
        for (const Step& s : c->steps)
            ids.insert(&s, size_t(ids.size()));
    const QHash<QString, std::shared_ptr<StepSet>> none;
    for (const char* start : {"", "06/09/2004", "04/01/2006", "02/01/2009", "28/11/2011", "28/03/2017",
                              "15/01/2024", "10/10/2026"}) {
        RecordingRun run(chain, ids, none);
        EXPECT_TRUE(run.run(QString::fromLatin1(start))) << start << ": " << run.failure.toStdString();
        if (!run.written.isEmpty()) {
            EXPECT_EQ(run.written.last(), kLastKey) << start;
        }
    }
}
