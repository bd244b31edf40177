// Loopwarden's loopback test against the real ALSA in the VM: the whole
// procedure, driven by a window-free view, over "Midi Through", which echoes
// what it gets, at the wire rate (about 45 s).

#include <gtest/gtest.h>

#include <string>

#include "loopwarden/HeadlessView.h"
#include "loopwarden/LoopbackTest.h"
#include "vm_helpers.h"

namespace {

using namespace loopwarden;

TEST(LoopwardenVm, FullTestOverMidiThroughPasses)
{
    const auto output = vmtest::findOutputPort(vmtest::kMidiThrough);
    const auto input = vmtest::findInputPort(vmtest::kMidiThrough);
    ASSERT_TRUE(output && input) << "no \"" << vmtest::kMidiThrough << "\" port";

    HeadlessView view({*output, *input, outputPortName(*output), inputPortName(*input), false});
    LoopbackTest test(view);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(test.run());
    const double seconds = vmtest::secondsSince(start);

    ASSERT_EQ(view.verdicts().size(), 1u);
    const Verdict verdict = view.verdicts().front();
    EXPECT_TRUE(verdict.passed) << verdict.detail;
    EXPECT_EQ(verdict.caption, "No Problems with Brelkin SysEx Dumps");
    EXPECT_NE(verdict.detail.find("Sent 131,078 bytes, received 131,078 bytes."), std::string::npos) << verdict.detail;
    // Paced at the wire rate: the message alone takes 41.9 s.
    EXPECT_GT(seconds, 40.0);
    EXPECT_TRUE(view.startTestEnabled());
    EXPECT_FALSE(view.progressVisible());
    std::printf("%s\n(whole test: %.1f s)\n", verdict.detail.c_str(), seconds);
}

} // namespace
