// A registered plugin whose commands this build does not offer yet: every
// call is answered as not found, so a page never mistakes it for success.
#pragma once

#include <string>

#include "framework/plugin.h"

namespace vantrel::framework {

class NamedPlugin final : public Plugin {
 public:
  explicit NamedPlugin(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  bool handle(const PluginCall&, const Responder&) override { return false; }

 private:
  std::string name_;
};

}  // namespace vantrel::framework
