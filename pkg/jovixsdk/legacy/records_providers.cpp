/*
 * Turns typed Kubernetes and EC2 provider records into generic ones by marshaling their
 * configurations to raw JSON, then joins the lists by kind into a single vector. Both typed
 * conversions go through one template helper, and the list conversion calls them element by
 * element. The first failure ends the whole conversion, so the caller gets either the complete
 * list or an error.
 */
#include "pkg/jovixsdk/legacy/records_providers.h"

#include "platform/text/quote.h"

namespace jovix::legacy {

namespace errors = platform::errors;

namespace {

template <class Config>
Result<GenericProvider> WithConfig(const GenericProviderFields& fields, const Config& config,
                                   const char* what) {
  auto text = json::Marshal(config);
  // The label tells the kinds apart in the error, as "marshal kube config" or "marshal EC2
  // config"; the list conversion then adds the provider's name.
  if (!text.ok()) return errors::Wrap(text.error(), std::string("marshal ") + what + " config");
  return GenericProvider{fields, json::RawMessage{std::move(*text)}};
}

}  // namespace

Result<GenericProvider> KubernetesProvider::ToGeneric() const {
  return WithConfig(fields, config, "kube");
}

Result<GenericProvider> EC2Provider::ToGeneric() const { return WithConfig(fields, config, "EC2"); }

Result<std::vector<GenericProvider>> WorkspaceProviders::ToGeneric() const {
  using platform::text::Quote;
  std::vector<GenericProvider> out;
  // Sized for the three lists together, so 2 + 1 + 3 providers need a single allocation.
  out.reserve(kubernetes.size() + ec2.size() + docker.size());
  for (const auto& p : kubernetes) {
    auto g = p.ToGeneric();
    if (!g.ok())
      return errors::Wrap(g.error(),
                          "convert K8s provider " + Quote(p.fields.name) + " to generic");
    out.push_back(std::move(*g));
  }
  for (const auto& p : ec2) {
    auto g = p.ToGeneric();
    if (!g.ok())
      return errors::Wrap(g.error(),
                          "convert EC2 provider " + Quote(p.fields.name) + " to generic");
    out.push_back(std::move(*g));
  }
  // Docker hosts always allow SSH, whatever configuration the deployment sent.
  for (const auto& p : docker) {
    // Copies just the shared fields. p.config is not read, and with no Marshal call this loop has
    // no failure path.
    out.push_back(GenericProvider{p.fields, json::RawMessage{R"({"ssh_enabled":true})"}});
  }
  return out;
}

}  // namespace jovix::legacy
