/*
 * Loads a small settings file whole, cuts it into lines and feeds them in order to one reader
 * object. That object gathers the settings, the line on which each name was first set, and whether
 * a known name has turned up. Steps that can fail return an error text, empty for success; the
 * first error is kept while the remaining lines are still read. The caller's settings are assigned
 * only at the very end, so a failure leaves them as they were.
 */
#include "parameter_file.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "file_reading.hpp"
#include "hosts/common/number_text.hpp"

using ostrel::host::parse_double;

namespace ostrel::discon {

namespace {

// This text, the name test below and the branches of apply() list the same names: a new setting
// has to be added to all three.
const char *const kKnownSettings = "GearboxRatio, RotorSpeedSource, StartMode, DebugFile, Supervisor, ParameterSet";
constexpr uint64_t kLargestParameterFile = 1048576;  // bytes; the six settings and comments take a few hundred
const char *const kByteOrderMark = "\xEF\xBB\xBF";  // UTF-8, as Windows editors save it

bool is_known_setting(const std::string &name) {
  return name == "GearboxRatio" || name == "RotorSpeedSource" || name == "StartMode" || name == "DebugFile" ||
         name == "Supervisor" || name == "ParameterSet";
}

// The cast matters: isspace is undefined for negative values, which the bytes of a non-ASCII
// character have where char is signed.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::size_t skip_spaces(const std::string &line, std::size_t at) {
  while (at < line.size() && is_space(line[at])) {
    ++at;
  }
  return at;
}

// One whitespace-delimited or quoted token from `at`; false on an open quote.
bool next_token(const std::string &line, std::size_t &at, std::string &token) {
  // At the end of the line the token is empty and the result still true, so callers recognise a
  // missing token by its emptiness.
  at = skip_spaces(line, at);
  token.clear();
  if (at < line.size() && (line[at] == '"' || line[at] == '\'')) {
    // Only the same kind of quote closes the token, so "it's.csv" in double quotes keeps its
    // apostrophe. There is no escape character.
    const std::size_t close = line.find(line[at], at + 1);
    if (close == std::string::npos) {
      return false;
    }
    token = line.substr(at + 1, close - at - 1);
    at = close + 1;
    return true;
  }
  const std::size_t begin = at;
  while (at < line.size() && !is_space(line[at])) {
    ++at;
  }
  token = line.substr(begin, at - begin);
  return true;
}

// A DebugFile or ParameterSet path relative to the parameter file's folder.
std::string beside(const std::string &parameterFile, const std::string &path) {
  // With the parameter file /run/a.in, debug.csv becomes /run/debug.csv. A parameter file given
  // without a folder has an empty parent, so the path then stays relative to the working
  // directory.
  const std::filesystem::path p(path);
  if (p.is_absolute()) {
    return path;
  }
  return (std::filesystem::path(parameterFile).parent_path() / p).string();
}

// Takes the lines one by one, numbered from 1, and remembers across them what was set and where. A
// line that fails leaves the settings gathered so far unchanged.
class Reader {
 public:
  explicit Reader(const std::string &path) : path_(path) {}

  // Empty on success, else the error.
  std::string line(int number, std::string text) {
    // Removed before the spaces are skipped; otherwise the mark would stick to the first value or
    // hide a leading comment sign.
    if (number == 1 && text.compare(0, 3, kByteOrderMark) == 0) {
      text.erase(0, 3);
    }
    const std::size_t start = skip_spaces(text, 0);
    if (start == text.size() || text[start] == '!' || text[start] == '#') {
      return "";
    }
    std::size_t at = start;
    std::string value;
    std::string name;
    if (!next_token(text, at, value)) {
      return where(number) + ": the value has an opening quote without a closing one";
    }
    // The result can be ignored: an open quote leaves the name empty, and the check for an empty
    // name below reports it.
    next_token(text, at, name);
    if (!name.empty() && (name[0] == '!' || name[0] == '#')) {
      name.clear();  // a comment right after the value
    }
    // Noted before the checks for repeats and bad values, so a file whose only fault is a wrong
    // value is still recognised as the adapter's own.
    sawKnownSetting_ = sawKnownSetting_ || is_known_setting(name);
    if (name.empty()) {
      return where(number) + ": expected 'value  Name  ! comment', found only '" + value + "'";
    }
    const auto first = firstLine_.find(name);
    if (first != firstLine_.end()) {
      return where(number) + ": " + name + " is set again (first on line " + std::to_string(first->second) + ")";
    }
    std::string error = apply(number, name, value);
    // Only a setting that was accepted counts as set, so the line named in a repeat message is one
    // whose value took effect.
    if (error.empty()) {
      firstLine_[name] = number;
    }
    return error;
  }

  const Settings &settings() const { return settings_; }
  // Whether any line so far named one of the adapter's settings.
  bool saw_known_setting() const { return sawKnownSetting_; }

 private:
  std::string where(int number) const { return path_ + " line " + std::to_string(number); }

  std::string apply(int number, const std::string &name, const std::string &value) {
    if (name == "GearboxRatio") {
      double ratio = 0.0;
      // The ratio is stored only after both tests, so a number that does not parse or lies out of
      // range never reaches the settings.
      if (!parse_double(value, ratio) || !valid_gearbox_ratio(ratio)) {
        return where(number) + ": GearboxRatio is '" + value + "'; it must be a number from " +
               ostrel::host::double_text(kLeastGearboxRatio) + " to " +
               ostrel::host::double_text(kGreatestGearboxRatio);
      }
      settings_.gearboxRatio = ratio;
    } else if (name == "RotorSpeedSource") {
      if (value == "rotor") {
        settings_.rotorSpeedSource = RotorSpeedSource::Rotor;
      } else if (value == "generator") {
        settings_.rotorSpeedSource = RotorSpeedSource::Generator;
      } else {
        return where(number) + ": RotorSpeedSource is '" + value +
               "'; it must be rotor (record 21) or generator (record 20 divided by GearboxRatio)";
      }
    } else if (name == "StartMode") {
      if (value == "host") {
        settings_.startMode = StartMode::Host;
      } else if (value == "rest") {
        settings_.startMode = StartMode::Rest;
      } else {
        return where(number) + ": StartMode is '" + value +
               "'; it must be host (start from the host's operating point) or rest (from the law's initial states)";
      }
    } else if (name == "Supervisor") {
      if (value != "on" && value != "off") {
        return where(number) + ": Supervisor is '" + value +
               "'; it must be on (trips and a controlled shutdown beside the law) or off (the bare law)";
      }
      settings_.supervisor = value == "on";
    } else if (name == "DebugFile") {
      // An empty value stays empty; joined to the folder it would turn into the folder's own path.
      settings_.debugFile = value.empty() ? value : beside(path_, value);
    } else if (name == "ParameterSet") {
      settings_.parameterSet = value.empty() ? value : beside(path_, value);
    } else {
      return where(number) + ": unknown setting '" + name + "' (the settings are " + kKnownSettings + ")";
    }
    return "";
  }

  std::string path_;
  Settings settings_;
  std::map<std::string, int> firstLine_;
  bool sawKnownSetting_ = false;
};

// The file's bytes, read only from a regular file of a settings file's size.
std::string read_whole_file(const std::string &path, std::string &text) {
  ReadOnlyFile file;
  const std::string error = file.open(path, "parameter file");
  if (!error.empty()) {
    return error;
  }
  // Checked before the buffer is allocated, so a huge file costs no memory.
  if (file.size() > kLargestParameterFile) {
    return "the parameter file '" + path + "' holds " + std::to_string(file.size()) +
           " bytes, more than the adapter's settings take (at most " + std::to_string(kLargestParameterFile) + ")";
  }
  text.assign(static_cast<std::size_t>(file.size()), '\0');
  // An empty file passes: a read of 0 bytes succeeds, and the caller then reports the file as
  // empty.
  if (!file.read(reinterpret_cast<unsigned char *>(&text[0]), text.size())) {
    return "cannot read the parameter file '" + path + "'";
  }
  return "";
}

// The line that starts at `at`, without its end (LF, CRLF or a CR alone, as
// old Mac editors save); `at` moves to the next line.
std::string next_line(const std::string &text, std::size_t &at) {
  // Without a further line end the search gives npos, which the minimum turns into the end of the
  // text. For "a\r\nb" the line is "a", and the position moves from 1 over both characters to 3.
  const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
  std::string line = text.substr(at, end - at);
  at = end;
  if (at < text.size() && text[at] == '\r') {
    ++at;
  }
  if (at < text.size() && text[at] == '\n') {
    ++at;  // LF, or the LF of a CRLF
  }
  return line;
}

}  // namespace

std::string read_parameter_file(const std::string &path, Settings &settings) {
  std::string text;
  const std::string readError = read_whole_file(path, text);
  if (!readError.empty()) {
    return readError;
  }
  Reader reader(path);
  std::string firstError;
  // read on after an error: a file that names no setting of ours at all is
  // another controller's, which deserves a message of its own
  std::size_t at = 0;
  // Each pass consumes at least one character, a line end if nothing else, so the loop ends. Blank
  // lines are counted too, which keeps the numbers equal to an editor's.
  for (int number = 1; at < text.size(); ++number) {
    const std::string error = reader.line(number, next_line(text, at));
    if (firstError.empty()) {
      firstError = error;
    }
  }
  // Comes before the plain error return, so that a foreign file is described as such and its first
  // problem is only added to the message.
  if (!reader.saw_known_setting()) {
    const std::string what = firstError.empty() ? (text.empty() ? "it is empty" : "it holds only comments and blank lines")
                                                : "is it another controller's? First problem: " + firstError;
    return path + " is not an Ostrel parameter file: it names none of the adapter's settings (" + kKnownSettings +
           "); " + what;
  }
  if (!firstError.empty()) {
    return firstError;
  }
  settings = reader.settings();
  return "";
}

}  // namespace ostrel::discon
