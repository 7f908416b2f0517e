// Runs the built program as a user would and checks its exact output and
// exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>

namespace jovix::cmd {
namespace {

namespace fs = std::filesystem;

// 6060 is 0x17AC, the form in which ProfilingPortListens looks for it in /proc, so the two must
// change together.
constexpr uint16_t kProfilingPort = 6060;
// Exit status of a child that could not set up its own network namespace.
constexpr int kNoNamespace = 125;

// Forks a child that enters a network namespace of its own with loopback up
// (so the fixed profiling port is private to it), optionally takes that port
// there itself, and executes argv. Only system calls run in the child.
pid_t SpawnInOwnNetwork(char** argv, char** envp, int outFd, int errFd, bool holdPort) {
  // The parent returns here with the pid, or with -1 when fork failed; everything after the next
  // line runs in the child.
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::unshare(CLONE_NEWNET) != 0) ::_exit(kNoNamespace);
  // The datagram socket carries no traffic; it is just a handle for the interface ioctls.
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq ifr{};
  std::memcpy(ifr.ifr_name, "lo", 3);
  if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &ifr) != 0) ::_exit(kNoNamespace);
  // A new network namespace starts with loopback down. The current flags are read first so that
  // IFF_UP is added to them and the others stay as they are.
  ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
  if (::ioctl(s, SIOCSIFFLAGS, &ifr) != 0) ::_exit(kNoNamespace);
  if (holdPort) {
    // Inherited by the program, so the port stays taken while it runs.
    int l = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kProfilingPort);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (l < 0 || ::bind(l, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(l, 1) != 0) {
      ::_exit(kNoNamespace);
    }
  }
  int in = ::open("/dev/null", O_RDONLY);
  // dup2 leaves the close-on-exec flag off the copies, so 0, 1 and 2 survive execve while the pipe
  // ends they came from are closed by it. 127 tells a failed start apart from kNoNamespace.
  if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) ::_exit(127);
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

// Whether a listening socket on 127.0.0.1:6060 exists in the process's
// network namespace.
bool ProfilingPortListens(pid_t pid) {
  // The process's own net/tcp is read, not the test's, because the program may live in another
  // namespace.
  std::ifstream tcp("/proc/" + std::to_string(pid) + "/net/tcp");
  std::string line;
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == "0100007F:17AC" && state == "0A") return true;
  }
  return false;
}

// status is the exit status, or 128 plus the signal number for a program that was killed, and
// stays -1 when it could not be started.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Each test gets a folder of its own, named by process id and test name, so that parallel runs do
// not share a home or config. SetUp fills env, tests add to it or flip the switches, and Run then
// starts the program and collects both streams.
struct Program : ::testing::Test {
  fs::path dir = fs::temp_directory_path() /
                 ("cmd-binary-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::string bin;
  // The complete environment of the program; nothing of the test's own is inherited, so a stray
  // NO_COLOR or JOVIX_URL cannot change the output.
  std::vector<std::string> env;
  // Set by a test: run the program through SpawnInOwnNetwork.
  bool ownNetwork = false;
  // Has an effect only with ownNetwork, since SpawnInOwnNetwork is what takes the port.
  bool holdProfilingPort = false;
  // Called once the program has started, before its output is collected.
  std::function<void(pid_t)> whileRunning;

  void SetUp() override {
    // The build folder from the environment, else the binary of this build.
    const char* build = std::getenv("JOVIX_BUILD_DIR");
    bin = build ? std::string(build) + "/cmd/jovix/jovix" : std::string(JOVIX_BINARY);
    ASSERT_TRUE(fs::exists(bin)) << bin;
    fs::create_directories(dir / "home");
    const char* path = std::getenv("PATH");
    // HOME and XDG_CONFIG_HOME point into the test's folder, which keeps the real user's session
    // and settings out of the run.
    env = {"HOME=" + (dir / "home").string(), "XDG_CONFIG_HOME=" + (dir / "config").string(),
           std::string("PATH=") + (path ? path : "/usr/bin:/bin")};
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs a command line with the test's environment; stdin is empty. A
  // given stdoutFd or stderrFd (a terminal) takes the place of that pipe.
  Outcome Run(const std::vector<std::string>& args, const std::string& program = "",
              int stdoutFd = -1, int stderrFd = -1) {
    std::vector<std::string> argv = {program.empty() ? bin : program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv, cenv;
    // The pointers refer into argv and env, so neither vector may change between here and the
    // spawn.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    int out[2], err[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, stdoutFd >= 0 ? stdoutFd : out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, stderrFd >= 0 ? stderrFd : err[1], 2);
    pid_t pid = 0;
    int rc = 0;
    if (ownNetwork) {
      pid = SpawnInOwnNetwork(cargv.data(), cenv.data(), stdoutFd >= 0 ? stdoutFd : out[1],
                              stderrFd >= 0 ? stderrFd : err[1], holdProfilingPort);
      // posix_spawn returns an error number while fork sets errno; rc is brought to the first form
      // for the check below.
      rc = pid < 0 ? errno : 0;
    } else {
      rc = ::posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data());
    }
    // The parent's write ends are closed next: while one is open, read() would never report the
    // end of the stream and the loop below would run into its timeout.
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    ::close(err[1]);
    Outcome o;
    if (rc != 0) {
      ::close(out[0]);
      ::close(err[0]);
      ADD_FAILURE() << "spawn failed: " << rc;
      return o;
    }
    // Output written during this call waits in the pipes, so a hook must not wait for a program
    // that prints more than a pipe holds.
    if (whileRunning) whileRunning(pid);
    // Both pipes are polled together because a program blocked on a full stderr would never finish
    // its stdout. A pipe replaced by a terminal has no writer left once the program runs and ends
    // at once, leaving its string empty.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&o.out, &o.err};
    int open = 2;
    while (open > 0) {
      if (::poll(fds, 2, 30000) <= 0) break;  // a hung program fails below
      for (int i = 0; i < 2; ++i) {
        // poll skips negative descriptors, which is how a finished stream drops out. POLLHUP is
        // reported without being asked for, and the read that follows then returns 0 once the pipe
        // is empty.
        if (fds[i].fd < 0 || !fds[i].revents) continue;
        char buf[4096];
        ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          sinks[i]->append(buf, static_cast<size_t>(n));
        } else {
          ::close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        }
      }
    }
    for (auto& f : fds) {
      if (f.fd >= 0) ::close(f.fd);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program killed by SIGKILL, signal 9, gives 137, as a shell would report it.
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return o;
  }
};

TEST_F(Program, ExactArgsFailureIsAnErrorMessageOnStderr) {
  struct Case {
    std::string command, usage;
  } cases[] = {
      {"gen-docs", "jovix gen-docs [dir_path] [flags]"},
      {"login", "jovix login [Jovix URL eg. https://jovix.example.com/] [flags]"},
  };
  for (const auto& c : cases) {
    Outcome o = Run({c.command});
    EXPECT_EQ(o.status, 1) << c.command;
    EXPECT_EQ(o.out, "") << c.command;
    EXPECT_EQ(o.err,
              "error: accepts 1 arg(s), received 0\r\n"
              "  | usage: " + c.usage + "\r\n"
              "  | \r\n"
              "  | tip: use \"--help\" for more info\r\n"
              "\n");
  }
}

// A pseudo-terminal that passes bytes unchanged (no CR added before LF).
struct Terminal {
  // Raw mode matters because a terminal would otherwise turn each LF into CR LF, and the program's
  // own CR LF would arrive as CR CR LF.
  int master = -1, slave = -1;
  Terminal() {
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  }
  ~Terminal() {
    if (slave >= 0) ::close(slave);
    ::close(master);
  }
  // What the program wrote, once it has ended and the slave is closed here.
  std::string Drain() {
    ::close(slave);
    slave = -1;
    std::string s;
    char buf[4096];
    for (;;) {
      // A timeout of 0 is enough because the program has already ended and its output is waiting
      // in the terminal.
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) break;
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;  // EIO: nothing left
      s.append(buf, static_cast<size_t>(n));
    }
    return s;
  }
};

// Colour is decided by standard output being a terminal, "TERM" and
// "NO_COLOR", although the messages go to standard error.
TEST_F(Program, MessageColourFollowsStandardOutputAndNoColor) {
  const std::string coloured =
      "\x1b[31merror\x1b[0m: \x1b[1maccepts 1 arg(s), received 0\x1b[0m\r\n"
      "  \x1b[31m|\x1b[0m \x1b[1musage: \x1b[0mjovix gen-docs [dir_path] [flags]\r\n"
      "  \x1b[31m|\x1b[0m \r\n"
      "  \x1b[31m|\x1b[0m \x1b[1mtip:\x1b[0m use \"--help\" for more info\r\n"
      "\n";
  const std::string plain =
      "error: accepts 1 arg(s), received 0\r\n"
      "  | usage: jovix gen-docs [dir_path] [flags]\r\n"
      "  | \r\n"
      "  | tip: use \"--help\" for more info\r\n"
      "\n";
  // Each case starts from the environment of SetUp, so variables of one case do not leak into the
  // next.
  const std::vector<std::string> base = env;
  struct Case {
    std::vector<std::string> vars;
    bool stdoutOnTerminal;
    const std::string& want;
  } cases[] = {
      {{"TERM=xterm"}, true, coloured},
      {{}, true, coloured},
      {{"TERM=xterm", "NO_COLOR="}, true, plain},
      {{"TERM=xterm", "NO_COLOR=1"}, true, plain},
      {{"TERM=dumb"}, true, plain},
      {{"TERM=xterm"}, false, plain},  // stderr is the terminal then
  };
  for (const auto& c : cases) {
    env = base;
    env.insert(env.end(), c.vars.begin(), c.vars.end());
    Terminal tty;
    Outcome o = c.stdoutOnTerminal ? Run({"gen-docs"}, "", tty.slave, -1)
                                   : Run({"gen-docs"}, "", -1, tty.slave);
    std::string onTerminal = tty.Drain();
    std::string err = c.stdoutOnTerminal ? o.err : onTerminal;
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(err, c.want) << ::testing::PrintToString(c.vars) << " stdout on terminal "
                           << c.stdoutOnTerminal;
  }
}

TEST_F(Program, NoArgumentsPrintsHelp) {
  Outcome o = Run({});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  // rfind with position 0 can match at the start alone, so comparing its result with 0 is a prefix
  // test. Later tests use the same form.
  EXPECT_EQ(o.out.rfind("jovix provides a CLI for working with an existing Jovix installation\n\n"
                        "Usage:\n  jovix [command]\n",
                        0),
            0u);
  EXPECT_EQ(o.out.find("gen-docs"), std::string::npos);
}

// These failures print "fatal" without usage lines, unlike the "error" block for a wrong argument
// count of gen-docs or login.
TEST_F(Program, UnknownCommandOrFlagIsFatal) {
  Outcome o = Run({"nope"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "fatal: unknown command \"nope\" for \"jovix\"\r\n\n");
  o = Run({"logout", "--nope"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "fatal: unknown flag: --nope\r\n\n");
}

TEST_F(Program, VersionLine) {
  Outcome o = Run({"--version"});
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(std::regex_match(
      o.out, std::regex(R"(jovix version v\S+ (g\+\+|clang) \S+ linux/(amd64|arm64|386|arm)\n)")))
      << o.out;
}

TEST_F(Program, LogoutTwice) {
  fs::create_directories(dir / "config" / "jovix");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the program starts. The scripts below are written the same way.
  std::ofstream(dir / "config" / "jovix" / "session") << "secret";
  Outcome first = Run({"logout"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "success: logged out\r\n");
  Outcome second = Run({"logout"});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err, "info: no active session\r\n");
}

TEST_F(Program, CompletionRefusesBadShellNames) {
  Outcome o = Run({"completion", "ksh"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "fatal: invalid argument \"ksh\" for \"jovix completion\"\r\n\n");
  o = Run({"completion"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "fatal: accepts 1 arg(s), received 0\r\n\n");
}

// Sources the generated script in a real bash and calls its function with four hand-made command
// lines. The second puts a flag and its value before "completion", so the cursor word has index 4
// and the function must still offer the shell names.
TEST_F(Program, BashCompletionRunAgainstTheProgram) {
  Outcome script = Run({"completion", "bash"});
  ASSERT_EQ(script.status, 0);
  fs::path file = dir / "jovix.bash";
  std::ofstream(file) << script.out;
  // COMP_WORDS and COMP_CWORD drive the function as bash does on <Tab>.
  std::string driver =
      "source '" + file.string() + "'\n"
      "complete -p jovix >/dev/null || exit 10\n"
      "COMP_WORDS=('" + bin + "' logo); COMP_CWORD=1; __jovix_complete\n"
      "echo \"1:${COMPREPLY[*]}\"\n"
      "COMP_WORDS=('" + bin + "' --jovix-url http://x completion ''); COMP_CWORD=4; __jovix_complete\n"
      "echo \"2:${COMPREPLY[*]}\"\n"
      "COMP_WORDS=('" + bin + "' logout --jovix-); COMP_CWORD=2; __jovix_complete\n"
      "echo \"3:${COMPREPLY[*]}\"\n"
      "COMP_WORDS=('" + bin + "' comp); COMP_CWORD=1; __jovix_complete\n"
      "echo \"4:${COMPREPLY[*]}\"\n";
  fs::path drv = dir / "driver.bash";
  std::ofstream(drv) << driver;
  Outcome o = Run({"--norc", drv.string()}, "/bin/bash");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "1:logout\n"
            "2:bash zsh fish powershell\n"
            "3:--jovix-token --jovix-url\n"
            "4:completion\n");
}

TEST_F(Program, FishCompletionRunAgainstTheProgram) {
  Outcome script = Run({"completion", "fish"});
  ASSERT_EQ(script.status, 0);
  fs::path file = dir / "jovix.fish";
  std::ofstream(file) << script.out;
  // The folder gives the gen-docs argument something to complete: the prefix "s" must become
  // "sub/".
  fs::create_directories(dir / "files" / "sub");
  // "complete -C" runs fish's completion machinery on a command line.
  std::string cmds = "source '" + file.string() + "'; complete -C 'jovix logo'; "
                     "complete -C 'jovix completion f'; complete -C 'jovix gen-docs " +
                     (dir / "files" / "s").string() + "'";
  // The command lines name plain jovix, so the folder of the tested binary goes to the front of
  // PATH, ahead of any installed copy; substr(5) drops "PATH=".
  for (auto& e : env) {
    if (e.rfind("PATH=", 0) == 0) e = "PATH=" + fs::path(bin).parent_path().string() + ":" + e.substr(5);
  }
  Outcome o = Run({"--no-config", "-c", cmds}, "/usr/bin/fish");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "logout\tRemove local authentication credentials if any exist\n"
                   "fish\n" +
                       (dir / "files" / "sub").string() + "/\n");
}

// zsh counts words from 1, so CURRENT=2 is the word that bash calls index 1. The _describe stub
// prints the array whose name is its fourth argument, so the script has to pass it there.
TEST_F(Program, ZshCompletionFunctionAgainstTheProgram) {
  Outcome script = Run({"completion", "zsh"});
  ASSERT_EQ(script.status, 0);
  fs::path file = dir / "_jovix";
  std::ofstream(file) << script.out;
  // Outside a completion widget the completion system's helpers are stubs
  // that print what they are given; words and CURRENT are set as zsh does.
  std::string driver = "compdef() { :; }\n"
                       "_describe() { print -rl -- \"${(@P)4}\"; }\n"
                       "_files() { print -r -- FILES; }\n"
                       "source '" + file.string() + "'\n"
                       "words=('" + bin + "' logo); CURRENT=2; _jovix\n"
                       "words=('" + bin + "' completion p); CURRENT=3; _jovix\n"
                       "words=('" + bin + "' gen-docs ''); CURRENT=3; _jovix\n";
  fs::path drv = dir / "driver.zsh";
  std::ofstream(drv) << driver;
  Outcome o = Run({"-f", drv.string()}, "/usr/bin/zsh");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "logout:Remove local authentication credentials if any exist\n"
            "powershell\n"
            "FILES\n");
}

TEST_F(Program, ZshAndFishScriptsParse) {
  for (auto [shell, check] : {std::pair{"zsh", "/usr/bin/zsh -n"},
                              std::pair{"fish", "/usr/bin/fish --no-execute"}}) {
    Outcome script = Run({"completion", shell});
    ASSERT_EQ(script.status, 0);
    fs::path file = dir / (std::string("script.") + shell);
    std::ofstream(file) << script.out;
    EXPECT_EQ(std::system((std::string(check) + " '" + file.string() + "'").c_str()), 0) << shell;
  }
}

TEST_F(Program, GenDocsPages) {
  fs::create_directories(dir / "docs");
  Outcome o = Run({"gen-docs", (dir / "docs").string()});
  ASSERT_EQ(o.status, 0) << o.err;
  std::stringstream root, logout;
  root << std::ifstream(dir / "docs" / "jovix.md").rdbuf();
  logout << std::ifstream(dir / "docs" / "jovix_logout.md").rdbuf();
  EXPECT_EQ(root.str().rfind("## jovix\n\njovix provides a CLI", 0), 0u);
  EXPECT_EQ(root.str().find("###### Auto generated"), std::string::npos);
  EXPECT_NE(root.str().find("* [jovix completion](jovix_completion.md)\t - Generate completion "
                            "script\n"),
            std::string::npos);
  EXPECT_NE(logout.str().find("```\njovix logout [flags]\n```\n"), std::string::npos);
  EXPECT_NE(logout.str().find("### Options inherited from parent commands\n"), std::string::npos);
  EXPECT_NE(logout.str().find("###### Auto generated by jovix on "), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "docs" / "jovix_gen-docs.md"));
}

// The value "0" still switches the server on, and the command must end by itself all the same.
TEST_F(Program, ProfilingSwitchDoesNotKeepTheProcessAlive) {
  env.push_back("PPROF=0");
  Outcome o = Run({"completion", "fish"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("complete -c jovix"), std::string::npos);
  // When the port is taken by someone else, only one log line is added.
  EXPECT_TRUE(o.err.empty() ||
              std::regex_match(o.err, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d listen tcp [^\n]*\n)")))
      << o.err;
}

// True once the process has a handler for SIGQUIT (its SigCgt mask).
bool CatchesQuit(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // SigCgt is a hex mask in which signal n has bit n-1. SIGQUIT is 3, so its bit is 1 << 2, or
    // 4.
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) & 4) != 0;
  }
  return false;
}

// Any non-empty PPROF starts the profiling server on 127.0.0.1:6060 before
// the command runs; an empty one does not.
TEST_F(Program, ProfilingServerStartsForAnyNonEmptyValue) {
  // gen-docs waits in open() on a FIFO page, so the server can be looked at.
  fs::create_directories(dir / "docs");
  // gen-docs opens this path for writing, and that open blocks until a reader comes, which holds
  // the program at a known point without sleeping for a guessed time.
  fs::path fifo = dir / "docs" / "jovix_completion.md";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ownNetwork = true;
  const std::vector<std::string> base = env;
  for (auto [value, listens] : {std::pair{"0", true}, std::pair{"false", true},
                                std::pair{"", false}}) {
    env = base;
    env.push_back(std::string("PPROF=") + value);
    bool ready = false, listening = false;
    int reader = -1;
    // Run calls this between start and collection; it fills ready, listening and reader by
    // reference. Up to 1000 waits of 10 ms give the program about 10 seconds to install its
    // handler.
    whileRunning = [&](pid_t pid) {
      // The quit handler is installed after the server has been started.
      for (int i = 0; i < 1000 && !CatchesQuit(pid); ++i) ::usleep(10000);
      ready = CatchesQuit(pid);
      listening = ProfilingPortListens(pid);
      // A reader lets the page's open() return; the page fits the FIFO.
      reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    };
    Outcome o = Run({"gen-docs", (dir / "docs").string()});
    // The read end is kept until the program has ended, because a write to a FIFO without readers
    // fails with SIGPIPE or EPIPE.
    if (reader >= 0) ::close(reader);
    // Creating a network namespace can need privileges. Status 125 without a handler ever seen
    // means the child gave up before execve, so the test is skipped.
    if (o.status == kNoNamespace && !ready) GTEST_SKIP() << "no network namespace here";
    EXPECT_TRUE(ready) << value;
    EXPECT_EQ(listening, listens) << "PPROF=" << value;
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "") << value;
  }
}

TEST_F(Program, ProfilingPortTakenIsOneLogLineAndTheCommandRuns) {
  ownNetwork = true;
  holdProfilingPort = true;
  env.push_back("PPROF=1");
  Outcome o = Run({"completion", "bash"});
  // The child's own exit prints nothing, so an empty stderr tells it apart from a program that
  // ended with 125 and a message.
  if (o.status == kNoNamespace && o.err.empty()) GTEST_SKIP() << "no network namespace here";
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.rfind("# bash completion for jovix\n", 0), 0u) << o.out;
  EXPECT_TRUE(std::regex_match(
      o.err, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d listen tcp 127\.0\.0\.1:6060: bind: )"
                        R"(address already in use\n)")))
      << o.err;
}

TEST_F(Program, QuitSignalWritesADumpAndTheCommandGoesOn) {
  // gen-docs waits in open() on a FIFO page until the test reads it.
  fs::create_directories(dir / "docs");
  fs::path fifo = dir / "docs" / "jovix_completion.md";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string docs = (dir / "docs").string();
  // Run collects output only until exit, whereas this test has to send a signal and read midway,
  // so it starts the program itself.
  std::vector<std::string> argv = {bin, "gen-docs", docs};
  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  int err[2];
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, bin.c_str(), &fa, nullptr, cargv.data(), cenv.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  ::close(err[1]);
  // SIGQUIT sent before the handler is in place would kill the program.
  for (int i = 0; i < 1000 && !CatchesQuit(pid); ++i) ::usleep(10000);
  ASSERT_TRUE(CatchesQuit(pid));
  ASSERT_EQ(::kill(pid, SIGQUIT), 0);
  std::string stderrText;
  char buf[4096];
  // Reads until the dump line is complete. While its start is not there yet, the inner find gives
  // npos, and searching from npos gives npos again, so the loop goes on.
  for (int i = 0; i < 1000 && stderrText.find("\"\n", stderrText.find("writing dump to ")) ==
                                  std::string::npos;
       ++i) {
    pollfd p{err[0], POLLIN, 0};
    if (::poll(&p, 1, 10) > 0) {
      ssize_t n = ::read(err[0], buf, sizeof buf);
      if (n <= 0) break;
      stderrText.append(buf, static_cast<size_t>(n));
    }
  }
  // Release the writer: with a reader present its open() returns and the
  // page fits the pipe; the command then finishes its pages.
  int rd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(rd, 0);
  int status = 0;
  pid_t done = 0;
  // Emptying the FIFO on each pass keeps a longer page from blocking the writer; the limit is
  // about 20 seconds.
  for (int i = 0; i < 2000 && done == 0; ++i) {
    while (::read(rd, buf, sizeof buf) > 0) {
    }
    done = ::waitpid(pid, &status, WNOHANG);
    if (done == 0) ::usleep(10000);
  }
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "the program did not finish";
  }
  ::close(rd);
  ssize_t n;
  while ((n = ::read(err[0], buf, sizeof buf)) > 0) stderrText.append(buf, static_cast<size_t>(n));
  ::close(err[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_EQ(stderrText.rfind("SIGQUIT:\nthreads: ", 0), 0u) << stderrText;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(stderrText, m, std::regex("writing dump to \"([^\"]+)\"\n")))
      << stderrText;
  fs::path dump = m[1].str();
  EXPECT_EQ(dump.parent_path(), dir / "home");
  EXPECT_TRUE(std::regex_match(
      dump.filename().string(),
      std::regex(R"(jovix-agent-\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\.dump)")));
  ASSERT_TRUE(fs::exists(dump));
  // Masked to the permission bits, the mode must be exactly 0600, so the dump is open to its owner
  // alone.
  EXPECT_EQ(fs::status(dump).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(fs::exists(dir / "docs" / "jovix_logout.md"));
}

// The variable becomes the default of the url flag, and the help text of a subcommand has to print
// it.
TEST_F(Program, UrlDefaultFromTheEnvironmentShowsInHelp) {
  env.push_back("JOVIX_URL=https://env.example");
  Outcome o = Run({"logout", "--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("access url of the Jovix deployment. (default \"https://env.example\")"),
            std::string::npos)
      << o.out;
}

}  // namespace
}  // namespace jovix::cmd
