#pragma once
// The step table of the whole-site run: each kind of step, in run order, as
// its plain facts (step_kinds/step_kinds.h: name, label, profile part, map
// kind, NuvokCMS table, rollback order, verification line) and what it does
// (the steps it makes, each from its file under steps/, holding its source
// query and row building). A new step is one row here, its facts in
// step_kinds.cpp, and its file.

#include <functional>
#include <span>
#include <vector>

#include "site_run/step_helpers.h"
#include "step_kinds/step_kinds.h"

namespace dede {
struct ChannelSource;
}

namespace dede::site_migration {

struct StepKind {
    using Steps = std::function<std::vector<Step>(StepHelpers&, const StepKind&)>;
    step_kinds::StepFacts facts;
    // The run's steps of this kind: none when the profile does not ask for
    // it, one, or one per custom model. A step without a name gets the
    // kind's name and label.
    Steps steps;
    const ChannelSource* channel = nullptr;  // a channel's content kind: its source query and row filling
};

const std::vector<StepKind>& standard_step_kinds();

// The facts of the kinds, for the map, the verification and the rollback.
std::vector<step_kinds::StepFacts> facts_of(std::span<const StepKind> kinds);

// The steps of the kinds the run takes, in order.
std::vector<Step> planned_steps(StepHelpers& helpers, std::span<const StepKind> kinds);

}  // namespace dede::site_migration
