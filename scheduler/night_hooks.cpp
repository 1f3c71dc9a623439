// The hidden button's click handler: the mail job of mail_job.h.
#include "scheduler/duskwatch.h"
#include "scheduler/mail_job.h"

namespace scheduler {

void Duskwatch::Button1Click() { scheduler::Button1Click(state_); }

}  // namespace scheduler
