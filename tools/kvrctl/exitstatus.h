#pragma once
// kvrctl's exit statuses, as its manual page lists them.
namespace Exit
{
constexpr int Ok = 0;
constexpr int Different = 1; // diff only
constexpr int Usage = 2; // usage, a file or the password
constexpr int Link = 3; // the port or the line
constexpr int Login = 4; // the controller refused the password
constexpr int Verify = 5; // the read-back differs from what was written
constexpr int Interrupted = 130; // Ctrl+C, as the shell counts it
} // namespace Exit
