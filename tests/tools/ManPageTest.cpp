// The man pages (dist/man, filled in by the build) against each program's --help: the same
// options, every usage line of velquor-tool and velquor-sim in the page's synopsis, and the
// version of the build. A command or option added to a program without its man page fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ProgramPaths.h"
#include "ToolRun.h"

namespace vq::testing {
namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The page's words as man shows them: requests without their names, font changes and special
// characters left out, \- as -.
std::string plainText(const std::string& roff) {
  std::istringstream in(roff);
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.rfind(".\\\"", 0) == 0) continue;
    if (!line.empty() && line[0] == '.') {
      const std::size_t space = line.find(' ');
      line = space == std::string::npos ? std::string() : line.substr(space + 1);
      line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
    }
    std::string plain;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\' || i + 1 == line.size()) {
        plain += line[i];
        continue;
      }
      const char c = line[++i];
      if (c == '-')
        plain += '-';
      else if (c == 'e')
        plain += '\\';
      else if (c == 'f')
        ++i;  // \fB, \fI, \fR
      else if (c == '(')
        i += 2;  // \(->
    }
    out += plain + '\n';
  }
  return out;
}

std::string squeezed(const std::string& text) {
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

std::set<std::string> optionsIn(const std::string& text) {
  std::set<std::string> found;
  const std::regex option("(?:^|[\\s\\[|,(])(--?[a-zA-Z][a-zA-Z0-9-]*)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it)
    found.insert((*it)[1]);
  return found;
}

std::string programOutput(const char* program, const std::string& args) {
  std::string out;
  FILE* pipe = popen((shellQuote(programPath(program)) + " " + args + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

struct PageCase {
  const char* page;
  const char* program;  // environment variable with its path
  bool usageInSynopsis;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.page; }

class ManPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(ManPage, HasTheOptionsUsageAndVersionOfTheProgramsHelp) {
  const PageCase& c = GetParam();
  if (programPath(c.program) == nullptr) GTEST_SKIP() << c.program << " is not built";
  const char* dir = VQ_TEST_MAN_DIR;
  ASSERT_NE(dir, nullptr);
  const std::string roff = readText(std::string(dir) + "/" + c.page + ".1");
  ASSERT_FALSE(roff.empty()) << c.page;
  const std::string page = plainText(roff);
  const std::string help = programOutput(c.program, "--help");
  ASSERT_FALSE(help.empty());

  EXPECT_EQ(optionsIn(page), optionsIn(help)) << "man page:\n" << page << "\n--help:\n" << help;

  if (c.usageInSynopsis) {
    // Usage lines ("usage: velquor-x ..." or "  velquor-x ..."), continuation lines joined.
    const std::string flat = std::regex_replace(help, std::regex("\n +\\["), " [");
    const std::string synopsis = squeezed(page);
    std::istringstream in(flat);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
      for (const char* lead : {"usage: velquor-", "  velquor-"}) {
        if (line.rfind(lead, 0) != 0) continue;
        ++lines;
        const std::string usage = squeezed(line.substr(line.find("velquor-")));
        EXPECT_NE(synopsis.find(usage), std::string::npos)
            << "not in " << c.page << "(1): " << usage;
      }
    }
    EXPECT_GT(lines, 0);
  }

  const std::string version = programOutput(c.program, "--version");
  const std::size_t space = version.find(' ');
  ASSERT_NE(space, std::string::npos) << version;
  const std::string number = version.substr(space + 1, version.find('\n') - space - 1);
  EXPECT_NE(roff.find("\"velquor " + number + "\""), std::string::npos) << c.page;
}

INSTANTIATE_TEST_SUITE_P(All, ManPage,
                         ::testing::Values(PageCase{"velquor", "VELQUOR", false},
                                           PageCase{"velquor-tool", "VELQUOR_TOOL", true},
                                           PageCase{"velquor-sim", "VELQUOR_SIM", true}),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                           std::string name = info.param.page;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

}  // namespace
}  // namespace vq::testing
