/*
 * Checks the port counts and names that the lists read from the simulated backend, including an
 * overlong name, a fallback name and a system without ports.
 */
#include <gtest/gtest.h>

#include <string>

#include "ports/layer/simulated/SimulatedBackend.h"
#include "ports/port_lists.h"

using namespace portlayer::simulated;

TEST(PortLists, NamesInThePlatformsOrder)
{
    portlayer::simulated::Setup setup;
    setup.outputs = {{"Out A"}, {"An output port with a far too long name"}, {"Broken", true, false}};
    setup.inputs = {{"In A"}, {"Broken", true, false}};
    install().configure(setup);

    ASSERT_EQ(outputPortCount(), 3);
    EXPECT_EQ(std::string(outputPortName(0)), "Out A");
    EXPECT_EQ(std::string(outputPortName(1)), "An output port with a far too l"); // 31 characters
    // The fallback name counts from one within its own direction: output index 2 becomes 3, input
    // index 1 becomes 2.
    EXPECT_EQ(std::string(outputPortName(2)), "MIDI Out 3");

    ASSERT_EQ(inputPortCount(), 2);
    EXPECT_EQ(std::string(inputPortName(0)), "In A");
    EXPECT_EQ(std::string(inputPortName(1)), "MIDI In 2");
}

TEST(PortLists, NoPorts)
{
    install().reset();
    EXPECT_EQ(outputPortCount(), 0);
    EXPECT_EQ(inputPortCount(), 0);
}
