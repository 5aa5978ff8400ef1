// For tests of windows: the errors an action would show in its box, collected instead.
#pragma once

#include "Application.h"
#include "Errors.h"

#include <string>
#include <vector>

struct TCatchErrors {
    std::vector<std::wstring> Messages;
    TCatchErrors() {
        Application().SetExceptionHandler(
            [this](std::exception_ptr error) { Messages.push_back(ExceptionMessage(error)); });
    }
    ~TCatchErrors() { Application().SetExceptionHandler(nullptr); }
    TCatchErrors(const TCatchErrors&) = delete;
    TCatchErrors& operator=(const TCatchErrors&) = delete;
};
