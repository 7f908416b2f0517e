#include "pkg/jovixsdk/legacy/records_templates.h"

#include <vector>

namespace jovix::legacy {
namespace {

// Puts line breaks between the lines only, so an empty list gives "" and callers add the final
// break themselves.
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// A present error record counts as errors even when it holds no messages.
void AppendFindings(std::string& out, const std::vector<std::string>& warnings,
                    const std::optional<TplError>& errors) {
  if (!warnings.empty()) out += "Warnings: \n" + Join(warnings) + "\n";
  if (errors) out += "Errors: \n" + Join(errors->msgs) + "\n";
}

// Uses the same two conditions as AppendFindings, so it is true exactly when that function would
// write something; change them together.
bool HasFindings(const std::vector<std::string>& warnings, const std::optional<TplError>& errors) {
  return !warnings.empty() || errors.has_value();
}

}  // namespace

std::string WorkspaceTemplateMergeConflict::String() const {
  std::string out = message;
  bool current = HasFindings(current_template_warnings, current_template_error);
  bool latest = HasFindings(latest_template_warnings, latest_template_error);
  if (!current && !latest) {
    out += "No workspace conflicts\n";
    return out;
  }
  AppendFindings(out, current_template_warnings, current_template_error);
  // The heading is written only if findings follow it, and not when the current template is the
  // latest.
  if (!current_template_is_latest && latest) {
    out += "If workspace is updated to the latest template:\n";
    AppendFindings(out, latest_template_warnings, latest_template_error);
  }
  return out;
}

std::string WorkspaceTemplateMergeConflicts::Summary() const {
  int current_errors = 0, latest_errors = 0, current_warnings = 0, latest_warnings = 0;
  for (const auto& c : *this) {
    if (!c) continue;
    if (c->current_template_error) ++current_errors;
    if (c->latest_template_error) ++latest_errors;
    if (!c->current_template_warnings.empty()) ++current_warnings;
    if (!c->latest_template_warnings.empty()) ++latest_warnings;
  }
  if (current_errors + latest_errors + current_warnings + latest_warnings == 0)
    return "No workspace conflicts\n";
  std::string out;
  if (current_errors > 0)
    out += std::to_string(current_errors) + " workspaces will not be able to be rebuilt\n";
  if (latest_errors > 0) {
    out += std::to_string(latest_errors) +
           " workspaces will not be able to be rebuilt if updated to the latest version\n";
  }
  if (current_warnings > 0)
    out += std::to_string(current_warnings) + " workspaces will be impacted\n";
  if (latest_warnings > 0) {
    out += std::to_string(latest_warnings) +
           " workspaces will be impacted if updated to the latest version\n";
  }
  return out;
}

}  // namespace jovix::legacy
