#pragma once

// Another user's move between the program's check of its private folder and its first file there: the
// checked folder renamed to "<folder>.checked" and a link to a folder of the other user's choice put in its
// place, once (platform::setPrivateFolderCheckedHook).

#include "platform/Paths.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>

namespace testsupport {

inline QString& folderSwapTarget()
{
    static QString target;
    return target;
}

inline void swapFolderForALink(const QString& folder)
{
    platform::setPrivateFolderCheckedHook(nullptr);
    ASSERT_EQ(std::rename(QFile::encodeName(folder).constData(),
                          QFile::encodeName(folder + ".checked").constData()),
              0);
    ASSERT_TRUE(QFile::link(folderSwapTarget(), folder));
}

// Swaps the next private folder checked for a link to `target`.
inline void swapTheNextPrivateFolderFor(const QString& target)
{
    folderSwapTarget() = target;
    platform::setPrivateFolderCheckedHook(&swapFolderForALink);
}

} // namespace testsupport
