/*
 * Detaches the link on destruction; repeating an earlier detach changes nothing.
 */
#include "IVideoStreamView.h"

IVideoStreamView::~IVideoStreamView()
{
    m_link->detach();
}
