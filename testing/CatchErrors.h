// For tests of windows: the errors an action would show in its box, collected instead.
#pragma once

#include "Application.h"
#include "Errors.h"

#include <string>
#include <vector>

struct TCatchErrors {
    std::vector<std::wstring> Messages;
    // Each message was an information (EVesmoNotice), not an error.
    std::vector<bool> Notices;
    TCatchErrors() {
        Application().SetExceptionHandler([this](std::exception_ptr error) {
            Messages.push_back(ExceptionMessage(error));
            Notices.push_back(IsNotice(error));
        });
    }
    void Clear() {
        Messages.clear();
        Notices.clear();
    }
    ~TCatchErrors() { Application().SetExceptionHandler(nullptr); }
    TCatchErrors(const TCatchErrors&) = delete;
    TCatchErrors& operator=(const TCatchErrors&) = delete;
};
