// Table output of the records that list commands print: which columns show,
// under which headers, flattened records and cell texts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pkg/jovixsdk/legacy/records_devurls.h"
#include "pkg/jovixsdk/legacy/records_images.h"
#include "pkg/jovixsdk/legacy/records_providers.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "pkg/jovixsdk/legacy/users.h"
#include "service/cli/tablewriter/tablewriter.h"

namespace jovix::legacy {
namespace {

template <class T>
std::string Table(const std::vector<T>& rows) {
  std::ostringstream out;
  Error err = tablewriter::WriteTable(out, static_cast<int>(rows.size()),
                                      [&](int i) -> const T& { return rows[i]; });
  EXPECT_TRUE(err.ok());
  return out.str();
}

// The expected table: every cell padded to its column's widest cell plus 4.
std::string Expect(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& r : rows) {
    widths.resize(std::max(widths.size(), r.size()));
    for (size_t i = 0; i < r.size(); ++i) widths[i] = std::max(widths[i], r[i].size());
  }
  std::string out;
  for (const auto& r : rows) {
    for (size_t i = 0; i < r.size(); ++i)
      out += r[i] + std::string(widths[i] + 4 - r[i].size(), ' ');
    out += '\n';
  }
  return out;
}

// Fills the shared fields, including an id and a description that no expected table contains; if
// either became a column, the comparisons would fail.
GenericProviderFields Common(std::string name, std::string type, std::string status) {
  GenericProviderFields f;
  // Has to come before name is moved from on the next line, or the id could lose its suffix.
  f.id = "id-" + name;
  f.name = std::move(name);
  f.type = std::move(type);
  f.status = std::move(status);
  f.description = "hidden";
  return f;
}

TEST(RecordsTableTest, ProvidersFlattenCommonFieldsThenConfig) {
  std::vector<KubernetesProvider> kube = {
      {Common("kube", "kubernetes", "ready"),
       {"https://k", "default", "standard", ".cluster.local", true}},
      {Common("k8s-east", "kubernetes", "cordoned"), {}},
  };
  EXPECT_EQ(Table(kube), Expect({
                             {"Name", "Type", "Status", "Cluster Address", "Namespace",
                              "Storage Class", "Cluster Domain Suffix", "External Connect"},
                             {"kube", "kubernetes", "ready", "https://k", "default", "standard",
                              ".cluster.local", "true"},
                             {"k8s-east", "kubernetes", "cordoned", "", "", "", "", "false"},
                         }));

  EC2Provider ec2{Common("aws", "ec2", "ready"), {}};
  ec2.config.region = "us-east-1";
  ec2.config.availability_zone = "us-east-1a";
  ec2.config.access_key_id = "AKIA-hidden";
  ec2.config.vpc_id = "vpc-1";
  ec2.config.subnet_id = "subnet-1";
  ec2.config.root_volume_size = 30;
  ec2.config.docker_volume_size = 100;
  ec2.config.privileged = true;
  EXPECT_EQ(Table(std::vector<EC2Provider>{ec2}),
            Expect({
                {"Name", "Type", "Status", "Region", "AZ", "VPC ID", "Subnet ID",
                 "Root Volume Size", "Docker Volume Size", "Privileged", "External Connect"},
                {"aws", "ec2", "ready", "us-east-1", "us-east-1a", "vpc-1", "subnet-1", "30", "100",
                 "true", "false"},
            }));

  GenericProvider generic{Common("docker-host", "docker", "ready"),
                          json::RawMessage{R"({"ssh_enabled":true})"}};
  EXPECT_EQ(Table(std::vector<GenericProvider>{generic}), Expect({
                                                              {"Name", "Type", "Status"},
                                                              {"docker-host", "docker", "ready"},
                                                          }));
}

// Status is taken from the nested latest_stat record and printed as plain text, and
// use_container_vm shows under "CVM".
TEST(RecordsTableTest, WorkspacesShowStatusText) {
  Workspace w;
  w.id = "hidden";
  w.name = "dev";
  w.image_tag = "latest";
  w.cpu_cores = 2.5f;
  w.memory_gb = 4;
  w.disk_gb = 30;
  w.latest_stat.container_status = "ON";
  w.use_container_vm = true;
  Workspace off;
  off.name = "big";
  // A large value to pin the number format: 1e6f prints as "1e+06", while 2.5 and 4 print without
  // trailing zeros.
  off.cpu_cores = 1e6f;
  off.memory_gb = 0.5f;
  off.latest_stat.container_status = "OFF";
  EXPECT_EQ(Table(std::vector<Workspace>{w, off}),
            Expect({
                {"Name", "ImageTag", "CPUCores", "MemoryGB", "DiskGB", "Status", "CVM"},
                {"dev", "latest", "2.5", "4", "30", "ON", "true"},
                {"big", "", "1e+06", "0.5", "0", "OFF", "false"},
            }));
}

TEST(RecordsTableTest, ImagesTagsUsersAndDevURLs) {
  Image with;
  with.repository = "ubuntu";
  with.default_tag = ImageTag{};
  with.default_tag->tag = "20.04";
  with.default_cpu_cores = 1;
  with.default_memory_gb = 2.5f;
  with.default_disk_gb = 10;
  Image without;
  without.repository = "alpine";
  EXPECT_EQ(Table(std::vector<Image>{with, without}),
            Expect({
                {"Repository", "DefaultTag", "DefaultCPUCores", "DefaultMemoryGB", "DefaultDiskGB"},
                {"ubuntu", "20.04", "1", "2.5", "10"},
                {"alpine", "<nil>", "0", "0", "0"},
            }));

  ImageTag tagged;
  tagged.tag = "22.04";
  tagged.os_release = OSRelease{"ubuntu", "Ubuntu 22.04 LTS", ""};
  tagged.updated_at = *platform::time::ParseRFC3339("2022-05-06T07:08:09.5+02:00");
  ImageTag bare;
  ASSERT_TRUE(json::Unmarshal(
                  R"({"tag":"edge","os_release":null,"updated_at":"2020-01-01T00:00:00Z"})", bare)
                  .ok());
  EXPECT_EQ(Table(std::vector<ImageTag>{tagged, bare}),
            Expect({
                {"Tag", "OS", "UpdatedAt"},
                {"22.04", "Ubuntu 22.04 LTS", "2022-05-06 07:08:09.5 +0200 +0200"},
                {"edge", "<nil>", "2020-01-01 00:00:00 +0000 UTC"},
            }));

  User u;
  u.id = "hidden";
  u.email = "ann@example.com";
  u.username = "ann";
  u.name = "Ann";
  u.created_at = *platform::time::ParseRFC3339("2021-01-02T03:04:05Z");
  EXPECT_EQ(Table(std::vector<User>{u}),
            Expect({
                {"Email", "Username", "Name", "CreatedAt"},
                {"ann@example.com", "ann", "Ann", "2021-01-02 03:04:05 +0000 UTC"},
            }));

  DevURL d{"hidden", "https://web.example", 8080, "PRIVATE", "web", "https"};
  EXPECT_EQ(Table(std::vector<DevURL>{d}),
            Expect({
                {"URL", "Port", "Access", "Name", "Scheme"},
                {"https://web.example", "8080", "PRIVATE", "web", "https"},
            }));
}

}  // namespace
}  // namespace jovix::legacy
