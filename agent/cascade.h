#pragma once
// Agents that run at the same time open their windows cascaded, not on top of each other:
// each takes the first free place, held by a lock file for as long as it runs.
#include <QLockFile>
#include <QPoint>
#include <memory>

class CascadePlace {
public:
    CascadePlace();
    // The window's place: the agent's own place moved down and right by the places before it.
    QPoint Position(const QPoint &first) const { return first + QPoint(30, 30) * m_place; }
    int Place() const { return m_place; }

private:
    std::unique_ptr<QLockFile> m_lock;
    int m_place = 0;
};
