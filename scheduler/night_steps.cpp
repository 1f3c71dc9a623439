#include "scheduler/night_steps.h"

#include "controller/shared/log.h"
#include "scheduler/duskwatch.h"

namespace scheduler {

void PostProcessSession(Duskwatch&) { controller::WriteLogLine("Hook Calibrate"); }

void SubmitSession(Duskwatch&) { controller::WriteLogLine("Hook MoveToSubmission"); }

}  // namespace scheduler
