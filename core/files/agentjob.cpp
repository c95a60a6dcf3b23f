#include "agentjob.h"

#include "errors.h"
#include "textfile.h"

#include <QFile>

jobfiles::Job LoadAgentJob(const QString &fileName)
{
    QByteArray bytes;
    try {
        bytes = ReadWholeFile(fileName);
    } catch (const FileError &) {
        return jobfiles::Job();
    }
    const jobfiles::Job job = jobfiles::ParseJob(bytes);
    if (fileName != jobfiles::kJobFile) {
        QFile::remove(fileName);
    } else if (!job.timeProbe && !job.bid.password.isEmpty()) {
        try {
            WriteWholeFile(fileName, jobfiles::WithoutPassword(bytes), FileAccess::OwnerOnly);
        } catch (const FileError &) {
            // The job goes on; the file stays as the tracker wrote it, readable by its owner only.
        }
    }
    return job;
}
