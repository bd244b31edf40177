// The companions' commands run in the test's own process, on a simulated
// backend that the test wires and watches: an instrument that sends a dump,
// the bytes that leave an output port, a cable that spoils the message.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ferrowick/cli/FerrowickCli.h"
#include "ferrowick/dump_file_limit.h"
#include "loopwarden/cli/LoopwardenCli.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "smf/ZKMidiFileReader.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

using namespace std::chrono_literals;
using portlayer::simulated::Cable;
using portlayer::simulated::Fault;
using portlayer::simulated::SimulatedBackend;

// An output stream whose text a test can wait for while a command writes it
// from another thread.
class WatchedStream : public std::ostream {
public:
    // The base class is built before m_buffer, so it gets the address of a member that does not
    // exist yet. That works because the base only stores the pointer. Nothing may be written until
    // the constructor is done, since the mutex and the text are built after the buffer.
    WatchedStream() : std::ostream(&m_buffer), m_buffer(*this) {}

    // Returns a copy made under the lock, so the caller can search it while a command on another
    // thread goes on writing.
    std::string text()
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

    // Searches all the text so far, not just what is new: a part written before the call is found
    // at once, and so is one that came in several pieces. Returns false if the part has not
    // appeared when the timeout ends.
    bool waitFor(const std::string& part, std::chrono::seconds timeout = 30s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_text.find(part) != std::string::npos; });
    }

private:
    // Sets up no put area, so characters are never held back: they reach the text as they are
    // written, without a flush, and a waiting test sees them.
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(WatchedStream& owner) : m_owner(owner) {}

    protected:
        // Single characters come here because there is no put area to hold them. They take the
        // same path as whole strings, so locking and waking are done in one place.
        int_type overflow(int_type c) override
        {
            if (c != traits_type::eof()) {
                const char character = traits_type::to_char_type(c);
                xsputn(&character, 1);
            }
            return c;
        }
        // The lock ends before the waiters are woken, so that a woken waitFor can take the mutex
        // at once to look at the text.
        std::streamsize xsputn(const char* s, std::streamsize n) override
        {
            {
                std::lock_guard lock(m_owner.m_mutex);
                m_owner.m_text.append(s, static_cast<std::size_t>(n));
            }
            m_owner.m_changed.notify_all();
            return n;
        }

    private:
        WatchedStream& m_owner;
    };

    Buffer m_buffer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_text;
};

// The tests count on these sizes: 9 bytes here and 8 in kPreset1, 17 together. Byte 4 carries the
// channel, 0 in both, and byte 5 tells the two messages apart.
const Bytes kPreset0{0xF0, 0x31, 0x00, 0x59, 0x00, 0x00, 0x11, 0x22, 0xF7};
const Bytes kPreset1{0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x33, 0xF7};

class InProcess : public DocumentFixture {
protected:
    // The backend is held by reference and set up afresh for each test, so a fault configured by
    // one test does not reach the next. A test that needs another setup calls configure again
    // before it runs its command.
    InProcess() : backend(portlayer::simulated::install())
    {
        backend.configure(portlayer::simulated::loopbackSetup(portlayer::simulated::kInstant));
    }

    // ferrowick-cli receive ARGUMENTS, with an instrument that sends `bytes`
    // once the receive waits for data.
    // With `linesOnError` the status lines are awaited on the error stream
    // (watchedErr), as with -o -.
    int receive(std::vector<std::string> arguments, const Bytes& bytes, bool linesOnError = false)
    {
        arguments.insert(arguments.begin(), {"receive", "--verbose"}); // the steps, to wait for
        int status = -1;
        // The two streams have different types and neither converts to the other, so the cast to
        // their common base is what lets the conditional expression compile.
        std::ostream& errors = linesOnError ? static_cast<std::ostream&>(watchedErr) : err;
        // The command blocks until the reception is over, so it needs its own thread while this
        // one plays the instrument.
        std::thread command([&] { status = runFerrowickCli(arguments, in, out, errors, false); });
        // Bytes injected before the command waits for data could be missed. If the line does not
        // come in time nothing is sent, and the command is left to end by itself.
        if ((linesOnError ? watchedErr : out).waitFor("waiting for sysex data...\n"))
            backend.inject(0, bytes, portlayer::simulated::kWireBytesPerSecond * 4);
        // The join must come before status is read: the other thread writes it through a
        // reference. After it the output streams are final too.
        command.join();
        return status;
    }

    SimulatedBackend& backend;
    std::istringstream in;
    WatchedStream out;
    // This stream has no lock, so tests read it only after the command has returned or its thread
    // was joined. Status lines that must be awaited go to watchedErr instead.
    std::ostringstream err;
    WatchedStream watchedErr;
};

TEST_F(InProcess, ReceiveToStandardOutputWritesOnlyTheDumpThere)
{
    // The last argument moves the wait to the error stream. Standard output holds only the dump
    // here, so the awaited line would never show up there.
    const int status = receive({"--in", "0", "-o", "-", "--format", "syx"}, concat({kPreset0, kPreset1}), true);
    ASSERT_EQ(status, 0) << out.text() << watchedErr.text();
    const Bytes sent = concat({kPreset0, kPreset1});
    EXPECT_EQ(out.text(), std::string(sent.begin(), sent.end()));
    EXPECT_NE(watchedErr.text().find("Received 2 messages (17 bytes)"), std::string::npos) << watchedErr.text();
}

TEST_F(InProcess, ReceiveSavesTheDumpWithTheNamesGiven)
{
    const int status =
        receive({"--in", "0", "-o", pathOf("presets.mid"), "--instrument", "Korvel"}, concat({kPreset0, kPreset1}));
    ASSERT_EQ(status, 0) << out.text() << err.str();
    // The lines are searched for as one piece, so a changed order or an extra line between them
    // fails the test too. No --silence is given, so this also pins the default of 0.3 s.
    EXPECT_NE(out.text().find("waiting for sysex data...\nrecording...\nrecord off\nrelease receiver\n"
                              "Received 2 messages\n"
                              "Received 2 messages (17 bytes) of \"Korvel Presets\".\n"
                              "No data came for 0.3 s; nothing more came in the following 2 s.\nSaved '" +
                              pathOf("presets.mid") + "'.\n"),
              std::string::npos)
        << out.text();
    EXPECT_EQ(err.str(), "");

    // The reader goes forward through the file, so the order of calls matters: track header, then
    // the meta event, then the messages.
    ZKMidiFileReader reader(pathOf("presets.mid"), ferrowick::kDumpFileLimit);
    ASSERT_TRUE(reader.readTrackHeader());
    std::uint8_t type = 0;
    buffer data;
    ASSERT_TRUE(reader.readMetaEvent(type, data)); // the track name "trackname" is not written
    // Type 4 is the instrument name in a Standard MIDI File.
    EXPECT_EQ(type, 4);
    EXPECT_EQ(std::string(data.begin(), data.end()), "Korvel");
    EventList events;
    ASSERT_TRUE(reader.readEvents(events));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(Bytes(events[0].begin(), events[0].end()), kPreset0);
    EXPECT_EQ(Bytes(events[1].begin(), events[1].end()), kPreset1);
}

TEST_F(InProcess, ReceiveIntoASyxFileKeepsTheBytesAsTheyCame)
{
    const int status =
        receive({"--in", "0", "-o", pathOf("presets.syx"), "-n", "Korvel"}, concat({kPreset0, kPreset1}));
    ASSERT_EQ(status, 0) << out.text() << err.str();
    EXPECT_EQ(readFile(pathOf("presets.syx")), concat({kPreset0, kPreset1}));
    // The name given with -n has no place in a .syx file. That is worth a note on the error stream
    // but is no failure: the status stays 0.
    EXPECT_EQ(err.str(), "ferrowick-cli: note: '" + pathOf("presets.syx") +
                             "' keeps the messages only, without track name and instrument\n");
}

TEST_F(InProcess, ReceiveWithLostBytesFailsAndKeepsTheOldFile)
{
    const std::string old = writeFile("presets.syx", kPreset1);
    // The second message never ends: the reset cuts it off.
    const int status = receive({"--in", "0", "-o", old}, concat({kPreset0, {0xF0, 0x31, 0x00, 0x59}}));
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("ferrowick-cli: warning: 4 bytes of the received data were lost"), std::string::npos)
        << err.str();
    // The newline in front makes sure that the message starts a line of its own after the warning.
    // The first message did arrive whole, yet it is not saved either.
    EXPECT_NE(err.str().find("\nferrowick-cli: nothing was saved\n"), std::string::npos) << err.str();
    EXPECT_EQ(readFile(old), kPreset1);
}

// A Note On inside a message cuts it: neither piece is saved as a message.
TEST_F(InProcess, ReceiveOfAMessageCutByAStatusByteFailsAndKeepsTheOldFile)
{
    const std::string old = writeFile("presets.syx", kPreset1);
    Bytes cut = kPreset0;
    // Byte 5 becomes a Note On, which takes 0x11 and 0x22 as its data. Lost are the 5 bytes before
    // it and the F7 left over at the end, 6 in all.
    cut[5] = 0x90;
    const int status = receive({"--in", "0", "-o", old}, concat({cut, kPreset1}));
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("ferrowick-cli: warning: 6 bytes of the received data were lost"), std::string::npos)
        << err.str();
    EXPECT_EQ(readFile(old), kPreset1);
}

// The user is asked to start the dump only once input runs: a dump begun
// before would lose its start.
TEST_F(InProcess, ReceiveAsksForTheDumpOnceInputHasStarted)
{
    const int status = receive({"--in", "0", "-o", pathOf("presets.mid")}, kPreset0);
    ASSERT_EQ(status, 0) << out.text() << err.str();
    // Searching for the three lines as one piece proves the order: recording is on, then the user
    // is asked, then the wait begins.
    EXPECT_NE(out.text().find("record On\nReceiving at input port 0 \"Simulated MIDI In\": start the dump on "
                              "the instrument within 10 seconds.\nwaiting for sysex data...\n"),
              std::string::npos)
        << out.text();
}

// An instrument that pauses for longer than --silence: the rest of its dump
// comes after the end of the recording, and nothing is saved.
TEST_F(InProcess, ReceiveOfDataAfterTheSilenceFailsAndSaysWhatToDo)
{
    // The receive helper injects only once, so this test runs the command itself in order to send
    // a second message later.
    const std::string path = pathOf("presets.mid");
    int status = -1;
    std::thread command([&] {
        status =
            runFerrowickCli(std::vector<std::string>{"receive", "--verbose", "--in", "0", "-o", path, "--silence", "1"},
                            in, out, err, false);
    });
    if (out.waitFor("waiting for sysex data...\n"))
        backend.inject(0, kPreset0);
    // Waiting for this line makes the pause start after the first message has been noticed, so the
    // sleep is measured from the right moment.
    if (out.waitFor("recording...\n")) {
        // The end comes after one quiet second; the watch goes on after it.
        std::this_thread::sleep_for(1650ms);
        backend.inject(0, kPreset1);
    }
    command.join();

    EXPECT_EQ(status, 1);
    // The 8 bytes are the whole of kPreset1: even a complete message counts as lost when it comes
    // after the end.
    EXPECT_NE(err.str().find("ferrowick-cli: warning: 8 bytes of the received data were lost"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("Data still came after 1 s of silence had ended the reception"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("\nferrowick-cli: nothing was saved\n"), std::string::npos) << err.str();
    EXPECT_TRUE(folderEntries().empty());
}

// The one slow case of receive: the procedure waits its 10 s.
TEST_F(InProcess, ReceiveOfNothingFailsAndWritesNoFile)
{
    const int status = runFerrowickCli(
        std::vector<std::string>{"receive", "--verbose", "--in", "0", "-o", pathOf("dump.mid")}, in, out, err, false);
    EXPECT_EQ(status, 1);
    // No "recording..." line stands between these, since no data came to start it.
    EXPECT_NE(out.text().find("waiting for sysex data...\nrecord off\nrelease receiver\n"), std::string::npos)
        << out.text();
    EXPECT_NE(err.str().find("ferrowick-cli: no complete SysEx message arrived at input port 0 within 10 seconds; "
                             "nothing was saved\n"),
              std::string::npos)
        << err.str();
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(InProcess, ReceiveFromAPortThatDoesNotOpenSaysSo)
{
    portlayer::simulated::Setup setup = portlayer::simulated::loopbackSetup(portlayer::simulated::kInstant);
    // Only the opening fails: the port is still listed, so the message can give its name.
    setup.inputs[0].opens = false;
    backend.configure(setup);
    const int status = runFerrowickCli(
        std::vector<std::string>{"receive", "--verbose", "--in", "0", "-o", pathOf("dump.mid")}, in, out, err, false);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(),
              "ferrowick-cli: The MIDI input port \"Simulated MIDI In\" could not be opened. The MIDI port is already "
              "in use, perhaps by another program.\n"
              "ferrowick-cli: nothing was saved\n");
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(InProcess, SendPlaysTheFileOnTheChosenChannel)
{
    const std::string path = writeFile("presets.syx", concat({kPreset0, kPreset1}));
    const int status = runFerrowickCli(std::vector<std::string>{"send", path, "--out", "0", "--channel", "10", "-y"},
                                       in, out, err, false);
    ASSERT_EQ(status, 0) << out.text() << err.str();
    // The sent messages are read only after the backend has come to rest, so that none is still on
    // its way.
    ASSERT_TRUE(backend.waitIdle());

    std::vector<std::vector<std::uint8_t>> sysex;
    for (const auto& message : backend.sentMessages(0)) {
        // Other messages may go out beside the dump, so only those that begin with F0 are
        // compared.
        if (!message.empty() && message.front() == 0xF0)
            sysex.push_back(message);
    }
    Bytes first = kPreset0;
    Bytes second = kPreset1;
    // Channels count from 0 in the message, so channel 10 is stored as 9. The change is expected
    // in what is sent, not in the file.
    first[4] = second[4] = 0x09; // channel 10
    EXPECT_EQ(sysex, (std::vector<std::vector<std::uint8_t>>{first, second}));
    EXPECT_EQ(readFile(path), concat({kPreset0, kPreset1})); // the file stays as it was
}

// The cable pulled during a restore: the send ends there and says how far
// it got, and the command fails.
TEST_F(InProcess, SendToAPortThatGoesAwayFailsAndSaysHowFarItGot)
{
    portlayer::simulated::Setup setup = portlayer::simulated::loopbackSetup(portlayer::simulated::kInstant);
    // 9 + 3 = 12: the port goes away three bytes into the second message, which gives the "12 of
    // 17 bytes" below.
    setup.outputs[0].removedAfter = kPreset0.size() + 3;
    backend.configure(setup);
    const std::string path = writeFile("presets.syx", concat({kPreset0, kPreset1}));
    const int status = runFerrowickCli(std::vector<std::string>{"send", path, "--out", "0", "-y"}, in, out, err, false);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("ferrowick-cli: The output port went away after 12 of 17 bytes."), std::string::npos)
        << err.str();
    EXPECT_EQ(out.text().find("Sent."), std::string::npos) << out.text();
}

TEST_F(InProcess, ReceiveFromAPortThatGoesAwayFailsAndKeepsTheOldFile)
{
    portlayer::simulated::Setup setup = portlayer::simulated::loopbackSetup(portlayer::simulated::kInstant);
    // Again 12 bytes: the first message is complete and the second is cut after three. The old
    // file must stay although one whole message came in.
    setup.inputs[0].removedAfter = kPreset0.size() + 3;
    backend.configure(setup);
    const std::string old = writeFile("presets.syx", kPreset1);
    const int status = receive({"--in", "0", "-o", old}, concat({kPreset0, kPreset1}));
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("ferrowick-cli: The input port went away after 12 bytes had come in."), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("\nferrowick-cli: nothing was saved\n"), std::string::npos) << err.str();
    EXPECT_EQ(readFile(old), kPreset1);
}

TEST_F(InProcess, LoopwardenFailsOnACableThatDropsAByteAndSaysWhere)
{
    portlayer::simulated::Setup setup = portlayer::simulated::loopbackSetup(portlayer::simulated::kInstant);
    // One byte is taken out of the message on its way back, so it must return 1 byte shorter, and
    // the first difference is reported at the same number, 1,000.
    setup.cables[0].faults = {Fault::dropByte(1000)};
    backend.configure(setup);

    const int status =
        loopwarden::runLoopwardenCli(std::vector<std::string>{"--out", "0", "--in", "0"}, out, err, false);
    EXPECT_EQ(status, 1);
    const std::string text = out.text();
    EXPECT_NE(text.find("\nProblems with Brelkin SysEx Dumps\n"
                        "Please you don't use the tested MIDI interface for updating Brelkin devices!\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("The message came back 1 byte shorter"), std::string::npos) << text;
    EXPECT_NE(text.find("First difference at byte 1,000"), std::string::npos) << text;
}

} // namespace
} // namespace ferrowick::testing
