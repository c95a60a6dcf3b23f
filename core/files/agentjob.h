#pragma once
// The job the agent finds in its job file when its window is first shown.
#include "jobfiles.h"

#include <QString>

// Reads the job file once; never raises (a missing or unreadable file is a time probe with
// no job text). The password does not stay on disk: a job file of the agent's own is
// removed, the shared "BID.TDL" keeps its lines with the password's left empty.
jobfiles::Job LoadAgentJob(const QString &fileName);
