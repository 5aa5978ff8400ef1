// The error type every layer raises, and the texts built for it.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

// An error the user sees: its message is shown as it stands.
class EVesmoError : public std::exception {
  public:
    explicit EVesmoError(std::wstring message) : FMessage(std::move(message)) {}
    const std::wstring& Message() const { return FMessage; }
    const char* what() const noexcept override { return "EVesmoError"; }

  private:
    std::wstring FMessage;
};

// Something the user is told that is no failure (for instance what a cancelled operation left):
// shown like an error, with the information icon.
class EVesmoNotice : public EVesmoError {
  public:
    using EVesmoError::EVesmoError;
};
// The exception is an EVesmoNotice.
bool IsNotice(std::exception_ptr error);

// The system's message text for an error code (Win32 or HRESULT), without the trailing line break.
std::wstring SysErrorMessage(DWORD code);

// printf-style formatting into a wstring (%s takes const wchar_t*).
std::wstring Format(const wchar_t* format, ...);

// A string resource of the given module; empty when missing.
std::wstring LoadStr(HINSTANCE instance, UINT id);

// The message of any exception, for the error box at a window-procedure or callback edge.
std::wstring ExceptionMessage(std::exception_ptr error);
