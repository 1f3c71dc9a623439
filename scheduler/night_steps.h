#pragma once
// The night run's post-processing of a captured session and its submission (packaging, upload,
// archive), each done by its own handlers; the night run calls them through these two.
namespace scheduler {

class Duskwatch;

// Validates the session, updates and applies the calibrations, checks them against the night.
void PostProcessSession(Duskwatch& duskwatch);

// Packages the session into its submission folder, zips, uploads and verifies it, retries
// earlier zips and archives old submissions.
// True when the night could not be sent and the operator was mailed why.
bool SubmitSession(Duskwatch& duskwatch);

}  // namespace scheduler
