// Records of workspace templates: parsed template versions, the parse and
// policy-template requests, and the per-workspace conflicts that setting a
// policy template reports, with their describing texts.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/json/record.h"
#include "platform/time/time.h"

namespace jovix::platform::http {
class BodySource;
}

namespace jovix::legacy {

namespace json = platform::json;

// Which templates a policy applies to ("site").
using TemplateScope = std::string;

struct TemplateVersion {
  std::string id;
  std::string template_id;
  std::string file_hash;
  std::string commit;
  std::string commit_message;
  platform::time::Time created_at;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("ID", "id", &TemplateVersion::id),
        json::Field("TemplateID", "template_id", &TemplateVersion::template_id),
        json::Field("FileHash", "file_hash", &TemplateVersion::file_hash),
        json::Field("Commit", "commit", &TemplateVersion::commit),
        json::Field("CommitMessage", "commit_message", &TemplateVersion::commit_message),
        json::Field("CreatedAt", "created_at", &TemplateVersion::created_at));
  }
};

// What template parsing takes. Only the repository fields are JSON: org_id
// goes into the query, and local, when set, is uploaded as it is instead.
struct ParseTemplateRequest {
  std::string repo_url;
  std::string ref;
  std::string filepath;
  std::string org_id;
  std::shared_ptr<platform::http::BodySource> local;

  static constexpr auto Describe() {
    return json::Fields(json::Field("RepoURL", "repo_url", &ParseTemplateRequest::repo_url),
                        json::Field("Ref", "ref", &ParseTemplateRequest::ref),
                        json::Field("Filepath", "filepath", &ParseTemplateRequest::filepath));
  }
};

struct SetPolicyTemplateRequest {
  std::string template_id;
  TemplateScope type;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("TemplateID", "template_id", &SetPolicyTemplateRequest::template_id),
        json::Field("Type", "type", &SetPolicyTemplateRequest::type));
  }
};

// The errors of a template for one workspace.
struct TplError {
  json::List<std::string> msgs;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Msgs", "messages", &TplError::msgs));
  }
};

// What the policy template would do to one workspace.
struct WorkspaceTemplateMergeConflict {
  std::string workspace_id;
  json::List<std::string> current_template_warnings;
  std::optional<TplError> current_template_error;
  json::List<std::string> latest_template_warnings;
  std::optional<TplError> latest_template_error;
  bool current_template_is_latest = false;
  std::string message;

  // The message, then the findings of the current template and, when the
  // workspace is not on the latest one, those of the latest.
  std::string String() const;

  static constexpr auto Describe() {
    using C = WorkspaceTemplateMergeConflict;
    return json::Fields(
        json::Field("WorkspaceID", "workspace_id", &C::workspace_id),
        json::Field("CurrentTemplateWarnings", "current_template_warnings",
                    &C::current_template_warnings),
        json::Field("CurrentTemplateError", "current_template_errors", &C::current_template_error),
        json::Field("LatestTemplateWarnings", "latest_template_warnings",
                    &C::latest_template_warnings),
        json::Field("LatestTemplateError", "latest_template_errors", &C::latest_template_error),
        json::Field("CurrentTemplateIsLatest", "current_template_is_latest",
                    &C::current_template_is_latest),
        json::Field("Message", "message", &C::message));
  }
};

// The conflicts of one policy change; the deployment may send null entries,
// which count for nothing.
class WorkspaceTemplateMergeConflicts
    : public json::List<std::optional<WorkspaceTemplateMergeConflict>> {
 public:
  using json::List<std::optional<WorkspaceTemplateMergeConflict>>::List;

  // One line per kind of impact with the number of workspaces it hits.
  std::string Summary() const;
};

struct SetPolicyTemplateResponse {
  WorkspaceTemplateMergeConflicts merge_conflicts;

  static constexpr auto Describe() {
    return json::Fields(json::Field("MergeConflicts", "merge_conflicts",
                                    &SetPolicyTemplateResponse::merge_conflicts));
  }
};

}  // namespace jovix::legacy

namespace jovix::platform::json {

template <>
struct Codec<legacy::WorkspaceTemplateMergeConflicts>
    : Codec<List<std::optional<legacy::WorkspaceTemplateMergeConflict>>> {};

}  // namespace jovix::platform::json
