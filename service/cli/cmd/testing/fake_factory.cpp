#include "service/cli/cmd/testing/fake_factory.h"

#include "pkg/jovixsdk/jovixsdk.h"

namespace jovix::cmd::testing {

namespace {

class FakeFacade : public jovixsdk::JovixClient {
 public:
  explicit FakeFacade(std::shared_ptr<legacy::Client> legacy) : legacy_(std::move(legacy)) {}
  std::shared_ptr<legacy::Client> Legacy() const override { return legacy_; }
  std::shared_ptr<operations::ClientService> OpenAPI() const override { return nullptr; }

 private:
  std::shared_ptr<legacy::Client> legacy_;
};

}  // namespace

Factory FakeFactory::Make() const {
  auto client = legacy;
  auto seen = checks;
  auto answer = url;
  return Factory{
      [client, seen](const Context&,
                     bool checkVersion) -> Result<std::shared_ptr<jovixsdk::JovixClient>> {
        seen->push_back(checkVersion);
        return std::shared_ptr<jovixsdk::JovixClient>(std::make_shared<FakeFacade>(client));
      },
      [answer] { return *answer; }};
}

FactoryMaker FakeFactory::Maker() const {
  FakeFactory self = *this;
  return [self](platform::cli::Command&) { return self.Make(); };
}

}  // namespace jovix::cmd::testing
