// A program's command line split into its arguments, as the system's CommandLineToArgvW
// splits it, without loading the shell's library at start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The arguments after the program name. The program name ends at its closing quote, or at
// the first blank when unquoted; after it, blanks outside quotes separate arguments,
// backslashes are literal except before a quote, and quotes group.
std::vector<std::wstring> CommandLineParams(std::wstring_view commandLine);
// The running program's arguments (GetCommandLineW).
std::vector<std::wstring> CommandLineParams();
// `argument` quoted so that CommandLineParams gives it back unchanged (also with a trailing
// backslash or quotes inside).
std::wstring QuoteArgument(const std::wstring& argument);
// The running program's own full path, at any length.
std::wstring ModuleFileName();
// A path made full against the current folder unless it already is (a drive with its "\" or
// "/", or a "\\" start); read at any length. A path the system cannot resolve stays as it is.
// For paths given on a command line, which may be relative to the folder the program started in.
std::wstring FullPathOf(const std::wstring& path);
