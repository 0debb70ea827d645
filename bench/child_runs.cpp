/*
 * Builds shell commands that run a case or a whole program in a child process, natively, under
 * callgrind or under qemu, and reads the figures back. caseCommand and parseCaseArguments are the
 * two ends of the command line, printFigures and parseFigures the two ends of the output, so each
 * pair has to change together. Figures a case prints arrive through the pipe that capture drains;
 * instruction counts arrive in a file, which can be read once capture has returned, because pclose
 * waits for the child. functionCosts works later on a callgrind file that such a run left behind.
 */
#include "bench/child_runs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace bench {

namespace {

// Inside single quotes the shell has no escape, so a quote in the text closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command and answers what it printed on stdout.
std::string capture(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return out;
    }
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    *status = pclose(pipe);
    return out;
}

// Reading stops at the first pair whose second word is not a number, and what was read before it
// is kept. Empty text gives no figures.
Figures parseFigures(const std::string& text) {
    Figures f;
    std::istringstream in(text);
    std::string key;
    double value;
    while (in >> key >> value) f[key] = value;
    return f;
}

// Drops the thousands separators, so "1,234 " gives 1234. Two numbers in one text would run
// together, so the text must hold a single count.
double parseCount(std::string text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits.empty() ? 0 : std::strtod(digits.c_str(), nullptr);
}

}  // namespace

std::string programPath() {
    char path[4096];
    // readlink does not terminate the string, so one byte is held back for the zero written at
    // path[n].
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "bench-driver";
    path[n] = 0;
    return path;
}

std::string programDir() {
    const std::string path = programPath();
    return path.substr(0, path.rfind('/'));
}

std::string caseCommand(const CaseRequest& r, const std::string& program) {
    // --case has to come first, because main looks for it in argv[1].
    std::string c = quoted(program) + " --case " + r.name + " --file " + quoted(r.file);
    if (!r.seconds.empty()) {
        c += " --seconds ";
        for (size_t i = 0; i < r.seconds.size(); ++i) c += (i ? "," : "") + std::to_string(r.seconds[i]);
    }
    if (r.totalSamples) c += " --total-samples " + std::to_string(r.totalSamples);
    if (r.blockSize) c += " --block-size " + std::to_string(r.blockSize);
    return c;
}

bool parseCaseArguments(int argc, char** argv, CaseRequest& r) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--case") {
            r.name = value;
        } else if (option == "--file") {
            r.file = value;
        } else if (option == "--seconds") {
            std::istringstream in(value);
            std::string item;
            while (std::getline(in, item, ',')) r.seconds.push_back(static_cast<uint32_t>(std::stoul(item)));
        } else if (option == "--total-samples") {
            r.totalSamples = std::stoull(value);
        } else if (option == "--block-size") {
            r.blockSize = static_cast<uint32_t>(std::stoul(value));
        } else {
            return false;
        }
    }
    return !r.name.empty() && !r.file.empty();
}

void printFigures(const Figures& figures) {
    // 17 significant digits bring a finite double back unchanged when parseFigures reads it.
    for (const auto& [key, value] : figures) std::printf("%s %.17g\n", key.c_str(), value);
    std::fflush(stdout);
}

namespace {
// The figures a case command prints; "ok" 0 when it failed.
Figures runCaseCommand(const std::string& command) {
    int status = 0;
    Figures f = parseFigures(capture(command, &status));
    // Figures printed before a failure are kept; a child that died without printing still yields
    // ok 0.
    if (status != 0) f["ok"] = 0;
    return f;
}
}  // namespace

Figures runNative(const CaseRequest& request) { return runCaseCommand(caseCommand(request)); }

namespace {

// The instructions callgrind counted, from its output file.
double callgrindTotal(const std::string& outFile) {
    std::ifstream out(outFile);
    std::string line;
    double total = 0;
    while (std::getline(out, line)) {
        // Either line can carry the total, so the larger value is taken. The total stays 0 when
        // the file could not be read.
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
            total = std::max(total, parseCount(line.substr(line.find(':') + 1)));
    }
    return total;
}

}  // namespace

Figures runUnderCallgrind(const CaseRequest& request, const std::string& outFile) {
    // Collection starts switched off and is toggled on entry to kestrel_bench_measured and again
    // on leaving it, so set-up outside it is not counted.
    const std::string command = "valgrind --tool=callgrind -q --collect-atstart=no"
                                " --toggle-collect=kestrel_bench_measured --callgrind-out-file=" +
                                quoted(outFile) + " " + caseCommand(request) + " 2>" + quoted(outFile + ".log");
    int status = 0;
    Figures f = parseFigures(capture(command, &status));
    if (status != 0) f["ok"] = 0;
    f["instructions"] = callgrindTotal(outFile);
    return f;
}

Figures wholeProcessUnderCallgrind(const std::vector<std::string>& argv, const std::string& outFile) {
    std::string command = "valgrind --tool=callgrind -q --callgrind-out-file=" + quoted(outFile);
    for (const auto& word : argv) command += " " + quoted(word);
    command += " >/dev/null 2>" + quoted(outFile + ".log");
    int status = 0;
    capture(command, &status);
    return {{"ok", status == 0 ? 1.0 : 0.0}, {"instructions", callgrindTotal(outFile)}};
}

Figures runUnderQemu(const CaseRequest& request, const PowerPcRunner& runner, const std::string& countFile) {
    // A count file left by an earlier run would otherwise be read as this run's result if the
    // child wrote none.
    std::remove(countFile.c_str());
    const std::string command = runner.emulator + " -plugin " + quoted(runner.plugin + ",out=" + countFile) + " " +
                                caseCommand(request, runner.driver) + " 2>" + quoted(countFile + ".log");
    int status = 0;
    Figures f = parseFigures(capture(command, &status));
    if (status != 0) f["ok"] = 0;
    std::ifstream in(countFile);
    const Figures counts = parseFigures(std::string(std::istreambuf_iterator<char>(in), {}));
    const auto at = [&](const char* key) {
        const auto found = counts.find(key);
        return found == counts.end() ? 0.0 : found->second;
    };
    // With no region seen, the count below is 0 and would pass for a real result.
    if (at("regions") < 1) f["ok"] = 0;
    f["instructions"] = at("region_insns");
    f["process_instructions"] = at("total_insns");
    return f;
}

Figures wholeProcessUnderQemu(const std::vector<std::string>& argv, const PowerPcRunner& runner,
                              const std::string& countFile) {
    std::remove(countFile.c_str());
    std::string command = runner.emulator + " -plugin " + quoted(runner.plugin + ",out=" + countFile);
    for (const auto& word : argv) command += " " + quoted(word);
    command += " >/dev/null 2>" + quoted(countFile + ".log");
    int status = 0;
    capture(command, &status);
    std::ifstream in(countFile);
    const Figures counts = parseFigures(std::string(std::istreambuf_iterator<char>(in), {}));
    const auto total = counts.find("total_insns");
    return {{"ok", status == 0 && total != counts.end() ? 1.0 : 0.0},
            {"instructions", total == counts.end() ? 0.0 : total->second}};
}

Figures runEmulated(const CaseRequest& request, const PowerPcRunner& runner) {
    return runCaseCommand(runner.emulator + " " + caseCommand(request, runner.driver));
}

namespace {
// Where a demangled name's parameter list begins: the first "(" outside
// template arguments, so "entry<Call<-42, int (unsigned)>>(...)" keeps its
// template arguments whole.
size_t parameterListStart(const std::string& name) {
    int depth = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        // The depth check ignores a > that closes nothing, as in operator->, so the parameter list
        // after it is still found.
        if (name[i] == '>' && depth > 0) --depth;
        if (name[i] == '(' && depth == 0) return i;
    }
    return name.size();
}
}  // namespace

std::map<std::string, double> functionCosts(const std::string& outFile) {
    int status = 0;
    const std::string text = capture(
        "callgrind_annotate --auto=no --threshold=100 --inclusive=no " + quoted(outFile) + " 2>/dev/null", &status);
    std::map<std::string, double> costs;
    std::istringstream in(text);
    std::string line;
    // Lines read "1,234 (12.3%)  file:function [object]" after the
    // program totals.
    while (std::getline(in, line)) {
        // For example, "1,234 (12.3%)  a.cpp:ns::f(int) [/x/libc.so]" gives the object libc.so,
        // the function ns::f, since the first colon ends the file name, and the cost 1234.
        const size_t percent = line.find("%)  ");
        if (percent == std::string::npos || line.find("PROGRAM TOTALS") != std::string::npos) continue;
        std::string where = line.substr(percent + 4);
        std::string object;
        const size_t bracket = where.rfind(" [");
        if (bracket != std::string::npos) {
            object = where.substr(bracket + 2);
            object.pop_back();
            object = object.substr(object.rfind('/') + 1);
            where.resize(bracket);
        }
        std::string function = where.substr(where.find(':') == std::string::npos ? 0 : where.find(':') + 1);
        // Short names: no parameter lists; unnamed code by its object.
        for (size_t a; (a = function.find("(anonymous namespace)")) != std::string::npos;)
            function.replace(a, 21, "{anon}");
        // Has to follow the replacement above: the "(" of "(anonymous namespace)::f(int)" would
        // otherwise be taken for the parameter list and leave an empty name, where now {anon}::f
        // remains.
        function.resize(parameterListStart(function));
        // libFLAC's local functions have no symbols; they sit in the image
        // on one side and in the driver on the other.
        if (function.rfind("0x", 0) == 0)
            function = object == "kestrel" || object == "bench-driver" ? "unnamed code in the image or the driver"
                                                                       : "unnamed code in " + object;
        // Added up rather than assigned, because shortening can give several lines one name:
        // f(int) and f(char) both end up as f.
        costs[function] += parseCount(line.substr(0, line.find('(')));
    }
    return costs;
}

}  // namespace bench
