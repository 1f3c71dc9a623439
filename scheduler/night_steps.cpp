/*
 * Runs the night's post-processing by calibrating through a temporary PostProcessing over the
 * scheduler state, and hands submission to Duskwatch.
 */
#include "scheduler/night_steps.h"

#include "scheduler/duskwatch.h"
#include "scheduler/post_processing.h"

namespace scheduler {

void PostProcessSession(Duskwatch& duskwatch) {
    // The temporary calls back into duskwatch for the caption notes and to send mail.
    PostProcessing(
        duskwatch.State(), [&duskwatch] { return duskwatch.View().Caption("Test"); },
        [&duskwatch] { duskwatch.Button1Click(); })
        .Calibrate();
}

bool SubmitSession(Duskwatch& duskwatch) { return duskwatch.MoveToSubmission(); }

}  // namespace scheduler
