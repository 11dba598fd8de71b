#pragma once

#include <utility>

#include "platform/files.h"

namespace zubrelt::test {

// Makes atomic writes fail as the injector says for as long as it lives, and
// lets every write through again afterwards, also when a check fails midway.
class FaultScope {
 public:
  explicit FaultScope(WriteFaultInjector injector) { SetWriteFaultInjector(std::move(injector)); }
  ~FaultScope() { SetWriteFaultInjector(nullptr); }
  FaultScope(const FaultScope&) = delete;
  FaultScope& operator=(const FaultScope&) = delete;
};

}  // namespace zubrelt::test
