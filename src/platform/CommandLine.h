#pragma once

#include <QByteArray>

#include <vector>

namespace platform {

// Overwrites in the process's own argument strings, which every local user can read (/proc/<pid>/cmdline),
// the value of each parameter-string tag whose name holds "Password" with '*' of the same length, as
// database clients do. The tags are found as the parameter string's readers find them.
void hidePasswordArguments(int argc, char** argv);

// A private copy of the arguments, for Qt and the program, made before the originals lose their passwords:
// the launcher and the toolbar pass the real parameter string on.
class ArgumentCopy {
public:
    // Copies, then hides the passwords of `argv`.
    ArgumentCopy(int argc, char** argv);
    ArgumentCopy(const ArgumentCopy&) = delete;
    ArgumentCopy& operator=(const ArgumentCopy&) = delete;

    // What QApplication takes (and may shorten).
    int& argc() { return argc_; }
    char** argv() { return pointers_.data(); }

private:
    int argc_;
    std::vector<QByteArray> strings_;
    std::vector<char*> pointers_;
};

} // namespace platform
