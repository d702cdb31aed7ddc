/*
 * Runs plan_rendering over made-up machines, so no display or GPU is needed. One table combines
 * flag, variable and machine with valid input and expects no warning; a second test feeds an
 * unknown variable value and checks the fallback and the exact warning text.
 */
#include "shell/render_choice.h"

#include <gtest/gtest.h>

namespace veltrane::shell {
namespace {

constexpr RenderChoice kGpu = RenderChoice::kGpu;
constexpr RenderChoice kSoftware = RenderChoice::kSoftware;

TEST(RenderChoice, TheMachineDecidesUnlessTheCommandLineOrTheVariableSays) {
  // The values are render_node, direct_display and software_gl in that order; only true, true,
  // false counts as a GPU machine.
  const RenderMachine gpu{true, true, false};
  const RenderMachine xvfb_on_gpu{true, false, false};
  const RenderMachine no_node{false, true, false};
  const RenderMachine forced_software_gl{true, true, true};
  const RenderMachine bare{false, false, false};
  struct Case {
    std::optional<RenderChoice> flag;
    std::optional<std::string_view> variable;
    RenderMachine machine;
    RenderChoice expected;
  };
  // The row with flag kAuto and variable "software" expects kGpu: an explicit auto hides the
  // variable and goes straight to the machine. An empty variable counts as unset.
  const Case cases[] = {
      {std::nullopt, std::nullopt, gpu, kGpu},
      {std::nullopt, std::nullopt, xvfb_on_gpu, kSoftware},
      {std::nullopt, std::nullopt, no_node, kSoftware},
      {std::nullopt, std::nullopt, forced_software_gl, kSoftware},
      {std::nullopt, std::nullopt, bare, kSoftware},
      {RenderChoice::kAuto, std::nullopt, gpu, kGpu},
      {RenderChoice::kAuto, "software", gpu, kGpu},
      {kGpu, std::nullopt, bare, kGpu},
      {kSoftware, std::nullopt, gpu, kSoftware},
      {kGpu, "software", bare, kGpu},
      {kSoftware, "gpu", gpu, kSoftware},
      {std::nullopt, "gpu", bare, kGpu},
      {std::nullopt, "software", gpu, kSoftware},
      {std::nullopt, "auto", gpu, kGpu},
      {std::nullopt, "auto", bare, kSoftware},
      {std::nullopt, "", bare, kSoftware},
      {std::nullopt, "", gpu, kGpu},
  };
  for (const auto& c : cases) {
    auto plan = plan_rendering(c.flag, c.variable, c.machine);
    EXPECT_EQ(plan.choice, c.expected) << (c.variable ? *c.variable : "(unset)");
    EXPECT_EQ(plan.dmabuf_renderer, c.expected == kGpu);
    EXPECT_FALSE(plan.warning);
  }
}

TEST(RenderChoice, AnUnknownVariableValueIsReportedAndLeftToTheMachine) {
  for (const auto& [machine, expected] :
       {std::pair{RenderMachine{true, true, false}, kGpu},
        std::pair{RenderMachine{false, false, false}, kSoftware}}) {
    auto plan = plan_rendering(std::nullopt, "fast", machine);
    EXPECT_EQ(plan.choice, expected);
    EXPECT_EQ(plan.warning,
              "VELTRANE_RENDER takes auto, gpu or software, not \"fast\"; drawing as for auto");
  }
  // With a flag given the variable is not parsed, so its bad value goes unreported.
  EXPECT_FALSE(plan_rendering(kGpu, "fast", {}).warning);
}

}  // namespace
}  // namespace veltrane::shell
