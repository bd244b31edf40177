// Both companions take a port by number, by a part of its name or by its
// ALSA client:port, among ports that the test sets up as a studio's.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ferrowick/cli/FerrowickCli.h"
#include "loopwarden/cli/LoopwardenCli.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

using portlayer::simulated::Cable;
using portlayer::simulated::kInstant;
using portlayer::simulated::PortSetup;

// Runs both command lines inside the test process, against a simulated backend with four output
// ports, each cabled to the input port of the same number. The constructor fills in the studio and
// hands it to the backend. sendTo then sends one small dump and searches the backend's record for
// the port it reached, while the string streams take the place of the terminal, so that listings
// and error messages can be read back from them.
const Bytes kPreset0{0xF0, 0x31, 0x00, 0x59, 0x00, 0x00, 0x11, 0x22, 0xF7};

class PortNames : public DocumentFixture {
protected:
    PortNames() : backend(portlayer::simulated::install())
    {
        studio.outputs = {{"Midi Through Port-0", true, true, portlayer::simulated::kNeverRemoved, "14:0", ""},
                          {"UM-ONE MIDI 1", true, true, portlayer::simulated::kNeverRemoved, "20:0", ""},
                          {"Virtual Raw MIDI 1-0", true, true, portlayer::simulated::kNeverRemoved, "24:0", ""},
                          {"Virtual Raw MIDI 1-1", true, true, portlayer::simulated::kNeverRemoved, "25:0", ""}};
        // Names and addresses are the same at both ends, so one text such as "um-one" finds port 1
        // as an output and as an input.
        studio.inputs = studio.outputs;
        for (unsigned i = 0; i < 4; ++i)
            studio.cables.push_back(Cable{i, i, kInstant, {}});
        backend.configure(studio);
    }

    // The output port that got the dump, or -1.
    int sendTo(const std::string& port, int& status)
    {
        const std::string path = writeFile("preset.syx", kPreset0);
        status = runFerrowickCli(std::vector<std::string>{"send", path, "--out", port, "-y"}, in, out, err, false);
        // Let the backend finish before its record is read, or a dump still on its way would look
        // like one that was not sent.
        EXPECT_TRUE(backend.waitIdle());
        // The lowest port holding a SysEx message wins, so a dump left over from an earlier send
        // could hide the right answer.
        for (unsigned i = 0; i < 4; ++i)
            for (const auto& message : backend.sentMessages(i))
                if (!message.empty() && message[0] == 0xF0)
                    return static_cast<int>(i);
        return -1;
    }

    portlayer::simulated::SimulatedBackend& backend;
    portlayer::simulated::Setup studio;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(PortNames, SendFindsThePortTheUserNamed)
{
    struct Case {
        const char* text;
        int port;
    };
    // "1" also occurs inside several names, yet as a plain number it must mean port 1. "1-1" is no
    // number and fits only the last name.
    const Case cases[] = {{"1", 1}, {"um-one", 1}, {"UM-ONE", 1}, {"24:0", 2}, {"through", 0}, {"1-1", 3}};
    for (const Case& c : cases) {
        backend.configure(studio); // forgets what was sent
        int status = -1;
        EXPECT_EQ(sendTo(c.text, status), c.port) << c.text << "\n" << err.str();
        EXPECT_EQ(status, 0) << c.text << "\n" << err.str();
    }
}

TEST_F(PortNames, AnAmbiguousNameListsTheCandidatesAndSendsNothing)
{
    int status = -1;
    // Three things must agree: no port got a dump, the status is that of a usage error, and the
    // message lists both candidates.
    EXPECT_EQ(sendTo("virtual", status), -1);
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.str().find("'virtual' names 2 output ports; give more of the name, the number or the client:port:\n"
                             "  2  24:0  Virtual Raw MIDI 1-0\n"
                             "  3  25:0  Virtual Raw MIDI 1-1\n"),
              std::string::npos)
        << err.str();
}

TEST_F(PortNames, PortsShowsNumbersAddressesAndNames)
{
    ASSERT_EQ(runFerrowickCli(std::vector<std::string>{"ports"}, in, out, err, false), 0) << err.str();
    EXPECT_NE(out.str().find("Output ports (--out PORT):\n  0  14:0  Midi Through Port-0\n  1  20:0  UM-ONE MIDI 1\n"),
              std::string::npos)
        << out.str();
}

TEST_F(PortNames, LoopwardenTakesNamesForBothEnds)
{
    // Both texts lead to port 1, and the cable from output 1 to input 1 brings the test data back.
    const int status =
        loopwarden::runLoopwardenCli(std::vector<std::string>{"--out", "UM-ONE", "--in", "um-one"}, out, err, false);
    EXPECT_EQ(status, 0) << out.str() << err.str();
    EXPECT_NE(out.str().find("Testing from output port 1 \"UM-ONE MIDI 1\" to input port 1 \"UM-ONE MIDI 1\""),
              std::string::npos)
        << out.str();
}

} // namespace
} // namespace ferrowick::testing
