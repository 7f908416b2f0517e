// A client factory over a fake legacy client, for running commands
// in-process: every facade it makes hands out the same fake, and each
// request for one is counted with the version check it asked for.
#pragma once

#include <memory>
#include <vector>

#include "service/cli/cmd/factory.h"
#include "service/cli/cmd/testing/fake_legacy_client.h"

namespace jovix::cmd::testing {

struct FakeFactory {
  std::shared_ptr<legacy::FakeClient> legacy = std::make_shared<legacy::FakeClient>();
  // One entry per facade made: whether the API version was to be checked.
  std::shared_ptr<std::vector<bool>> checks = std::make_shared<std::vector<bool>>();
  // Given: what the factory's URL answers.
  std::shared_ptr<Result<std::string>> url =
      std::make_shared<Result<std::string>>(platform::errors::New("not faked: URL"));

  Factory Make() const;
  // For a whole tree: every command's runs get Make().
  FactoryMaker Maker() const;
};

}  // namespace jovix::cmd::testing
