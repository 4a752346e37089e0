// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab.h"
#include "coordinator_support.h"
#include "test_support.h"
#include "net/stun.h"
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const char NETNS_DIR[] = "/var/run/netns";

bool have(const char* command) { return system(("command -v " + std::string(command) + " >/dev/null 2>&1").c_str()) == 0; }

// Runs a shell script; its output goes to `log`. False when it fails.
bool run_script(const std::string& script, const std::string& log) {
    std::string path = log + ".sh";
    write_file(path, "set -e\n" + script);
    return system(("sh '" + path + "' >'" + log + "' 2>&1").c_str()) == 0;
}

// The shell lines that end every process in the namespaces named PREFIX-*
// and remove the namespaces.
std::string sweep_script(const std::string& prefix) {
    return "for ns in $(ip netns list | awk '{print $1}' | grep '^" + prefix + "-' || true); do\n"
           "  for p in $(ip netns pids \"$ns\" 2>/dev/null); do kill -9 \"$p\" 2>/dev/null || true; done\n"
           "  ip netns del \"$ns\" 2>/dev/null || true\n"
           "done\n";
}

// Namespaces left by earlier runs whose test process is gone (vl<pid>n<k>-...).
void sweep_stale_labs() {
    DIR* d = opendir(NETNS_DIR);
    if (!d) return;
    std::vector<std::string> prefixes;
    while (dirent* e = readdir(d)) {
        int pid = 0, lab = 0;
        char dash = 0;
        if (sscanf(e->d_name, "vl%dn%d%c", &pid, &lab, &dash) == 3 && dash == '-' && pid > 0 && kill(pid, 0) != 0 &&
            errno == ESRCH)
            prefixes.push_back("vl" + std::to_string(pid) + "n" + std::to_string(lab));
    }
    closedir(d);
    for (const std::string& p : prefixes) system(("sh -c '" + sweep_script(p) + "' >/dev/null 2>&1").c_str());
}

// A process of its own session that waits for the test to close its pipe (or
// to die, by a timeout's kill included) and then sweeps the lab away.
pid_t start_janitor(const std::string& prefix, int& pipe_out) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::string script = sweep_script(prefix);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(quiet, 1);
        dup2(quiet, 2);
        for (int fd = 3; fd < 1024; fd++)
            if (fd != fds[0]) close(fd);
        char byte;
        for (;;) {
            ssize_t n = read(fds[0], &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
        execl("/bin/sh", "sh", "-c", script.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(fds[0]);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    pipe_out = fds[1];
    return pid;
}

bool enter_namespace(const std::string& ns) {
    int fd = open((std::string(NETNS_DIR) + "/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    return ok;
}

std::string router_rules(bool symmetric) {
    return std::string("table ip lab {\n"
                       "  chain in { type filter hook input priority filter; policy drop;\n"
                       "    ct state established,related accept; iifname { \"lo\", \"lan\" } accept; }\n"
                       "  chain through { type filter hook forward priority filter; policy drop;\n"
                       "    ct state established,related accept; ct status dnat accept; iifname \"lan\" accept; }\n"
                       "  chain mapped { type nat hook prerouting priority dstnat; }\n"
                       "  chain out { type nat hook postrouting priority srcnat; oifname \"wan\" masquerade") +
           (symmetric ? " fully-random" : "") + "; }\n}\n";
}

// The lines that make namespace `ns` a NAT router from `lan` to `wan`.
std::string router_script(const std::string& ns, bool symmetric) {
    return "ip netns exec " + ns + " sysctl -qw net.ipv4.ip_forward=1\n"
           "ip netns exec " + ns + " nft -f - <<'RULES'\n" + router_rules(symmetric) + "RULES\n";
}

// A STUN Binding request to the relay answered: it is listening.
bool relay_answers(const std::string& pub) {
    std::string answer;
    LabChild probe = lab_spawn(pub, [](FILE*, FILE* out) {
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(LAB_RELAY_PORT);
        inet_pton(AF_INET, LAB_SERVICES, &to.sin_addr);
        uint8_t transaction[TRANSACTION_BYTES] = {9};
        std::vector<uint8_t> request;
        stun_begin(request, STUN_BINDING, STUN_REQUEST, transaction);
        stun_add_fingerprint(request);
        for (int i = 0; i < 150; i++) {
            sendto(s, request.data(), request.size(), 0, (sockaddr*)&to, sizeof to);
            pollfd p{s, POLLIN, 0};
            uint8_t reply[1500];
            StunMessage m;
            if (poll(&p, 1, 200) == 1) {
                ssize_t n = recv(s, reply, sizeof reply, 0);
                if (n > 0 && read_stun(reply, (size_t)n, m) && m.klass == STUN_SUCCESS) {
                    fputs("answered\n", out);
                    return;
                }
            }
        }
        fputs("silent\n", out);
    });
    answer = lab_read_line(probe, 40);
    lab_finish(probe, 5);
    return answer == "answered";
}

}  // namespace

std::string lab_unavailable() {
    if (geteuid() != 0) return "the namespace lab needs root (network namespaces, nftables)";
    for (const char* command : {"ip", "nft", "turnserver", "redis-server"})
        if (!have(command)) return std::string(command) + " is not installed (tools/packages.txt lists its package)";
    std::string name = "vl" + std::to_string(getpid()) + "n0-probe";
    if (system(("ip netns add " + name + " >/dev/null 2>&1").c_str()) != 0)
        return "network namespaces cannot be made here";
    system(("ip netns del " + name + " >/dev/null 2>&1").c_str());
    return "";
}

bool lab_build(Lab& lab, const std::string& test, const std::vector<int>& kinds, std::string& error) {
    static int labs_made = 0;
    sweep_stale_labs();
    lab.prefix = "vl" + std::to_string(getpid()) + "n" + std::to_string(++labs_made);
    lab.dir = scratch_dir("lab/" + test);
    lab.janitor = start_janitor(lab.prefix, lab.janitor_pipe);
    if (lab.janitor < 0) {
        error = "cannot start the lab's janitor";
        return false;
    }
    lab.pub = lab.prefix + "-pub";
    std::string s = "ip netns add " + lab.pub + "\n"
                    "ip -n " + lab.pub + " link set lo up\n"
                    "ip -n " + lab.pub + " link add br0 type bridge\n"
                    "ip -n " + lab.pub + " addr add " + LAB_SERVICES + "/24 dev br0\n"
                    "ip -n " + lab.pub + " link set br0 up\n";
    for (size_t i = 0; i < kinds.size(); i++) {
        int n = (int)i + 1;
        LabHome home;
        home.kind = kinds[i];
        home.host = lab.prefix + "-h" + std::to_string(n);
        home.router = lab.prefix + "-r" + std::to_string(n);
        home.public_address = "198.51.100." + std::to_string(10 + n);
        std::string port = "p" + std::to_string(n);
        // the namespace whose "wan" faces the public network: the carrier's, under CGNAT
        std::string outer = home.router;
        if (home.kind == HOME_CGNAT) {
            home.carrier = lab.prefix + "-c" + std::to_string(n);
            outer = home.carrier;
        }
        for (const std::string& ns : {home.host, home.router, home.carrier})
            if (!ns.empty()) s += "ip netns add " + ns + "\nip -n " + ns + " link set lo up\n";
        s += "ip link add name wan netns " + outer + " type veth peer name " + port + " netns " + lab.pub + "\n"
             "ip -n " + lab.pub + " link set " + port + " master br0 up\n"
             "ip -n " + outer + " addr add " + home.public_address + "/24 dev wan\n"
             "ip -n " + outer + " link set wan up\n";
        if (home.kind == HOME_CGNAT) {
            std::string carrier_net = "100.64." + std::to_string(n) + ".";
            s += "ip link add name lan netns " + home.carrier + " type veth peer name wan netns " + home.router + "\n"
                 "ip -n " + home.carrier + " addr add " + carrier_net + "1/24 dev lan\n"
                 "ip -n " + home.carrier + " link set lan up\n"
                 "ip -n " + home.router + " addr add " + carrier_net + "2/24 dev wan\n"
                 "ip -n " + home.router + " link set wan up\n"
                 "ip -n " + home.router + " route add default via " + carrier_net + "1\n" +
                 router_script(home.carrier, false);
        }
        s += "ip link add name lan netns " + home.router + " type veth peer name eth0 netns " + home.host + "\n"
             "ip -n " + home.router + " addr add 192.168.1.1/24 dev lan\n"
             "ip -n " + home.router + " link set lan up\n"
             "ip -n " + home.host + " addr add " + LAB_HOST + "/24 dev eth0\n"
             "ip -n " + home.host + " link set eth0 up\n"
             "ip -n " + home.host + " route add default via 192.168.1.1\n" +
             router_script(home.router, home.kind == HOME_SYMMETRIC);
        lab.homes.push_back(home);
    }
    if (!run_script(s, lab.dir + "/build.log")) {
        error = "the lab could not be built: " + read_file(lab.dir + "/build.log");
        return false;
    }
    return true;
}

void lab_teardown(Lab& lab) {
    for (pid_t p : lab.services) end_program(p);
    lab.services.clear();
    if (lab.janitor_pipe >= 0) close(lab.janitor_pipe);
    lab.janitor_pipe = -1;
    // the janitor sweeps as the pipe closes; wait for it, so the next test starts clean
    if (lab.janitor > 0 && wait_for_exit(lab.janitor, 60) == -1) end_program(lab.janitor);
    lab.janitor = -1;
}

pid_t lab_start(const std::string& ns, const std::vector<std::string>& argv, const std::string& dir, const std::string& log) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    if (!enter_namespace(ns) || (!dir.empty() && chdir(dir.c_str()) != 0)) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

bool lab_start_relay(Lab& lab, std::string& error) {
    lab.relay_secret = "lab-" + std::to_string(getpid()) + "-" + std::to_string(time(nullptr));
    std::string config = lab.dir + "/turnserver.conf";
    // the secret goes in a file only root reads, never on a command line
    write_file(config, std::string("listening-port=") + std::to_string(LAB_RELAY_PORT) + "\n" +
                           "listening-ip=" + LAB_SERVICES + "\nrelay-ip=" + LAB_SERVICES + "\n"
                           "min-port=50000\nmax-port=50999\n"
                           "use-auth-secret\nstatic-auth-secret=" + lab.relay_secret + "\n"
                           "realm=velmora\nno-tcp-relay\nno-tls\nno-dtls\nno-cli\nno-software-attribute\n"
                           "simple-log\nlog-file=stdout\n"
                           "pidfile=" + lab.dir + "/turnserver.pid\n"
                           "userdb=" + lab.dir + "/turndb\n");
    chmod(config.c_str(), 0600);
    lab.services.push_back(lab_start(lab.pub, {"turnserver", "-c", config}, lab.dir, lab.dir + "/relay.log"));
    if (!relay_answers(lab.pub)) {
        error = "the relay did not answer: " + read_file(lab.dir + "/relay.log");
        return false;
    }
    return true;
}

bool lab_start_redis(Lab& lab, std::string& error) {
    std::string log = lab.dir + "/redis.log";
    lab.services.push_back(lab_start(lab.pub,
                                     {"redis-server", "--port", "6379", "--bind", LAB_SERVICES, "--protected-mode", "no", "--save",
                                      "", "--appendonly", "no", "--dir", lab.dir, "--daemonize", "no"},
                                     lab.dir, log));
    if (!wait_for_text(log, "Ready to accept connections", 30)) {
        error = "Redis did not start: " + read_file(log);
        return false;
    }
    return true;
}

bool lab_start_coordinator(Lab& lab, int port, const std::vector<std::string>& args, std::string& error) {
    std::string log = lab.dir + "/coordinator-" + std::to_string(port) + ".log";
    std::vector<std::string> argv = {std::string(VELMORA_BINARY_DIR) + "/coordinator/velmora-coordinator", "--port",
                                     std::to_string(port), "--bind", LAB_SERVICES};
    argv.insert(argv.end(), args.begin(), args.end());
    lab.services.push_back(lab_start(lab.pub, argv, lab.dir, log));
    if (!wait_for_text(log, "listening on UDP port", 30)) {
        error = "the coordinator did not start: " + read_file(log);
        return false;
    }
    return true;
}

LabChild lab_spawn(const std::string& ns, const std::function<void(FILE* in, FILE* out)>& body) {
    LabChild child;
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return child;
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(down[1]);
        close(up[0]);
        FILE* in = fdopen(down[0], "r");
        FILE* out = fdopen(up[1], "w");
        setvbuf(out, nullptr, _IOLBF, 0);
        if (!enter_namespace(ns)) {
            fputs("cannot enter the namespace\n", out);
            _exit(126);
        }
        body(in, out);
        fflush(out);
        _exit(0);
    }
    close(down[0]);
    close(up[1]);
    fcntl(down[1], F_SETFD, FD_CLOEXEC);
    fcntl(up[0], F_SETFD, FD_CLOEXEC);
    child.pid = pid;
    child.to_child = down[1];
    child.from_child = up[0];
    return child;
}

std::string lab_read_line(LabChild& child, double seconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        size_t end = child.unread.find('\n');
        if (end != std::string::npos) {
            std::string line = child.unread.substr(0, end);
            child.unread.erase(0, end + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{child.from_child, POLLIN, 0};
        if (child.from_child < 0 || left <= 0 || poll(&p, 1, (int)left) != 1) return "";
        char buffer[512];
        ssize_t n = read(child.from_child, buffer, sizeof buffer);
        if (n <= 0) return "";
        child.unread.append(buffer, (size_t)n);
    }
}

void lab_write_line(LabChild& child, const std::string& line) {
    std::string text = line + "\n";
    if (child.to_child >= 0 && write(child.to_child, text.data(), text.size()) < 0) {
        close(child.to_child);
        child.to_child = -1;
    }
}

bool lab_finish(LabChild& child, double seconds) {
    if (child.to_child >= 0) close(child.to_child);
    child.to_child = -1;
    int status = child.pid > 0 ? wait_for_exit(child.pid, seconds) : -1;
    if (status == -1 && child.pid > 0) end_program(child.pid);
    if (child.from_child >= 0) close(child.from_child);
    child.from_child = -1;
    child.pid = -1;
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
