// The pages of the platform contract's browser cases, served on 127.0.0.1
// for the real WebKit browser, with a record of every address asked for.
#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/backends/contract/platform_driver.h"

namespace gtk_test {

class ContractSite {
 public:
  ContractSite();
  ~ContractSite();
  ContractSite(const ContractSite&) = delete;
  ContractSite& operator=(const ContractSite&) = delete;

  bool running() const { return port_ > 0; }
  std::string address(contract::Page page) const;
  // Every address asked for, in order.
  std::vector<std::string> requested() const;

 private:
  std::string base() const;
  void serve(const std::string& name, int status, const std::string& body);

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requested_;
};

}  // namespace gtk_test
