#pragma once
// Starting the built program as a child process, with its standard output and
// error going to files, and waiting for it with a time limit.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

/// The program built beside the tests.
inline std::string program_path() {
  return std::string(CT_BINARY_DIR) + "/src/main/corres_viewer";
}

/// The whole content of a file ("" when it cannot be read).
inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// A child process running the program.
struct ChildProcess {
  pid_t pid = -1;

  /// Starts `program` with `args` in folder `cwd`; stdout and stderr go to the
  /// two files. `unset` names environment variables removed in the child.
  bool start(const std::string& program, const std::vector<std::string>& args,
             const std::string& cwd, const std::string& out_path, const std::string& err_path,
             const std::vector<std::string>& unset = {}) {
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(120);
      if (!freopen(out_path.c_str(), "w", stdout)) _exit(121);
      if (!freopen(err_path.c_str(), "w", stderr)) _exit(122);
      for (const std::string& name : unset) unsetenv(name.c_str());
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(123);
    }
    return true;
  }

  /// Waits up to `seconds`; true with the exit status when the child ended
  /// normally. A child still running afterwards is killed.
  bool wait_exit(double seconds, int& status) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      int raw = 0;
      const pid_t r = waitpid(pid, &raw, WNOHANG);
      if (r == pid) {
        pid = -1;
        if (!WIFEXITED(raw)) return false;
        status = WEXITSTATUS(raw);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill_now();
    return false;
  }

  /// True while the child has not ended.
  bool running() {
    if (pid <= 0) return false;
    int raw = 0;
    return waitpid(pid, &raw, WNOHANG) == 0;
  }

  void kill_now() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int raw = 0;
    waitpid(pid, &raw, 0);
    pid = -1;
  }

  ~ChildProcess() { kill_now(); }
};
