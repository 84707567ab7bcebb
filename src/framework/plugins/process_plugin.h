// "process": lets a page end or restart the application.
#pragma once

#include "framework/plugin.h"

namespace vantrel::framework {

class ProcessPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "process"; }
  bool handle(const PluginCall& call, const Responder& respond) override;
};

}  // namespace vantrel::framework
