#pragma once
// A test fixture with the program's real window set, started as main()
// starts it: the main window shown, centred and active.

#include "base/ProgramWide.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/UserInput.h"

#include <gtest/gtest.h>

class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override {
        setUpProgramWide();
        createWindowSet();
        Form1->showCentred();
        ASSERT_TRUE(input::waitActive(Form1));
    }
    void TearDown() override { destroyWindowSet(); }
};
