/*
 * Deletes the site when its last reference is released, and fills in the style its view is created
 * with.
 */
#include "web/CWebCtrlInterFace.h"

int CWebCtrlInterFace::Release() {
  const int left = --refs_;
  if (left == 0) delete this;
  return left;
}

int CWebCtrlInterFace::GetHostInfo(DOCHOSTUIINFO* info) const {
  if (info == nullptr) return E_INVALIDARG;
  info->cbSize = 20;
  info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | (noScroll_ ? DOCHOSTUIFLAG_SCROLL_NO : 0);
  info->dwDoubleClick = 0;
  return S_OK;
}
