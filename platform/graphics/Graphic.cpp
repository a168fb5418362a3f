/*
 * Shared graphic behaviour: each change sets the modified flag and calls OnChange, SetTransparent
 * notifies only on a real change, and file loading and saving go through the stream methods each
 * graphic supplies.
 */
#include "platform/graphics/Graphic.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

void TGraphic::SetTransparent(bool Value) {
  if (Value == transparent_) return;
  transparent_ = Value;
  Changed(this);
}

void TGraphic::SetModified(bool Value) {
  if (Value)
    Changed(this);
  else
    modified_ = false;
}

void TGraphic::Changed(TObject* Sender) {
  modified_ = true;
  if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const std::string& FileName) {
  // Written whole or not at all (TCustomMemoryStream::SaveToFile).
  TMemoryStream bytes;
  SaveToStream(&bytes);
  bytes.SaveToFile(FileName);
}
