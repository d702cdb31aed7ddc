/*
 * Starts from kAuto, lets the flag or else the variable replace it, and resolves whatever is still
 * kAuto from the machine, so the plan returned holds a settled choice.
 */
#include "shell/render_choice.h"

namespace veltrane::shell {

RenderPlan plan_rendering(std::optional<RenderChoice> flag,
                          std::optional<std::string_view> variable, const RenderMachine& machine) {
  RenderPlan plan;
  RenderChoice wanted = RenderChoice::kAuto;
  // A flag of kAuto also keeps the variable from being read, so no warning can arise.
  if (flag) {
    wanted = *flag;
  } else if (variable && !variable->empty()) {
    if (auto parsed = parse_render_choice(*variable)) {
      wanted = *parsed;
    } else {
      plan.warning = std::string(kRenderVariable) + " takes auto, gpu or software, not \"" +
                     std::string(*variable) + "\"; drawing as for auto";
    }
  }
  if (wanted == RenderChoice::kAuto) {
    bool gpu = machine.render_node && machine.direct_display && !machine.software_gl;
    wanted = gpu ? RenderChoice::kGpu : RenderChoice::kSoftware;
  }
  plan.choice = wanted;
  plan.dmabuf_renderer = wanted == RenderChoice::kGpu;
  return plan;
}

}  // namespace veltrane::shell
