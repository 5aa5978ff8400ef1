// What Ferrant's form tests share.
#pragma once

#include "Application.h"
#include "MainForm.h"

#include <gtest/gtest.h>

// Runs the loop as the program does until the tree is filled (a moment after the first idle),
// then one more idle pass, which updates the actions as they stand with the tree.
inline void WaitForTree(TMainForm& form) {
    ASSERT_TRUE(Application().RunUntil([&] { return form.FolderViewFilled(); }, 10000));
    Application().Idle();
}
