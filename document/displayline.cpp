/*
 * Builds lines addressed to a window or, through CDisplayLineByTarget, to a bare name;
 * GetTargetName prefers the window's name as soon as SetChannel has supplied a window.
 */
#include "document/displayline.h"

#include "document/channel.h"

CDisplayLine::CDisplayLine(CChannel* pChannel, int nKind, const std::string& text, int nEmphasis)
    : m_nKind(nKind), m_strText(text), m_pChannel(pChannel), m_nEmphasis(nEmphasis)
{
}

CDisplayLine CDisplayLine::CDisplayLineByTarget(const std::string& target, int nKind, const std::string& text,
                                                int nEmphasis)
{
    CDisplayLine line(nullptr, nKind, text, nEmphasis);
    line.m_strTarget = target;
    return line;
}

std::string CDisplayLine::GetTargetName() const
{
    return m_pChannel ? m_pChannel->GetName() : m_strTarget;
}
