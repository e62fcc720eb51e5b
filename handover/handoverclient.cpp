/*
 * Cuts one whole line, LF included, from m_buffer, leaving a partial line waiting.
 */
#include "handover/handoverclient.h"

std::optional<QByteArray> HandoverClient::takeLine()
{
    const qsizetype lf = m_buffer.indexOf('\n');
    if (lf < 0)
        return std::nullopt;
    const QByteArray line = m_buffer.left(lf + 1);
    m_buffer.remove(0, lf + 1);
    return line;
}
