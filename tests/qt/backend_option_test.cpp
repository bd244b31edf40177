/*
 * Runs readBackendOption over a table of command lines and compares both the backend it chooses
 * and the error text it leaves. No arguments at all means ALSA, and a bad command line gives
 * Invalid with a text naming the offending word.
 */
#include <gtest/gtest.h>

#include "qt/BackendOption.h"

namespace {

struct Case {
    QStringList arguments; // after the program name
    BackendChoice choice;
    QString error;
};

} // namespace

TEST(BackendOption, ReadsTheCompanionsSpelling)
{
    const Case cases[] = {
        {{}, BackendChoice::Alsa, {}},
        {{"--backend", "alsa"}, BackendChoice::Alsa, {}},
        {{"--backend", "simulated"}, BackendChoice::Simulated, {}},
        {{"--backend=simulated"}, BackendChoice::Simulated, {}},
        {{"--backend=jack"}, BackendChoice::Invalid, "unknown backend 'jack' (use alsa or simulated)"},
        {{"--backend"},
         BackendChoice::Invalid,
         "unexpected argument '--backend' (the one option is --backend alsa|simulated)"},
        {{"dump.mid"},
         BackendChoice::Invalid,
         "unexpected argument 'dump.mid' (the one option is --backend alsa|simulated)"},
    };
    for (const Case& c : cases) {
        QString error;
        // The program name goes first, as in argv. The error starts empty in each round, so an
        // accepted command line must leave it empty.
        const QStringList arguments = QStringList{"ferrowick"} + c.arguments;
        EXPECT_EQ(readBackendOption(arguments, error), c.choice) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(error.toStdString(), c.error.toStdString());
    }
}
