// Drag-out's data object and drop source: the one format offered, what every other request gets,
// the file list block as a drop target reads it, and the reference counts.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "viewer/app/shell/drag_out.h"

namespace {

// A wide path with a space and non-ASCII letters: 23 characters, so the file list block below is
// 20 + 24 * 2 + 2 = 70 bytes, and DragQueryFileW must return it unchanged.
const wchar_t kPath[] = L"C:\\pictures\\Über 图片.png";

// No target device and lindex -1 (the whole content); the aspect is content unless a test asks for
// another.
FORMATETC format(CLIPFORMAT cf, DWORD tymed, DWORD aspect = DVASPECT_CONTENT) {
  return FORMATETC{cf, nullptr, aspect, -1, tymed};
}

TEST(DragOutTest, TheFileListIsTheOnlyFormat) {
  // Created holding one reference; the Release at the end of the test brings the count to 0.
  auto* data = new FileDataObject(kPath);
  FORMATETC hdrop = format(CF_HDROP, TYMED_HGLOBAL);
  // A request that allows several media, HGLOBAL among them, is accepted as well.
  FORMATETC any_medium = format(CF_HDROP, TYMED_HGLOBAL | TYMED_ISTREAM);
  EXPECT_EQ(data->QueryGetData(&hdrop), S_OK);
  EXPECT_EQ(data->QueryGetData(&any_medium), S_OK);
  // Each differs from the offered format in one field: stream only, plain text, thumbnail aspect,
  // or the shell's file descriptor format.
  FORMATETC others[] = {format(CF_HDROP, TYMED_ISTREAM), format(CF_UNICODETEXT, TYMED_HGLOBAL),
                        format(CF_HDROP, TYMED_HGLOBAL, DVASPECT_THUMBNAIL),
                        format(CLIPFORMAT(RegisterClipboardFormatW(CFSTR_FILEDESCRIPTORW)), TYMED_HGLOBAL)};
  for (FORMATETC& f : others) {
    STGMEDIUM medium{};
    EXPECT_EQ(data->QueryGetData(&f), DV_E_FORMATETC);
    EXPECT_EQ(data->GetData(&f, &medium), DV_E_FORMATETC);
  }
  EXPECT_EQ(data->QueryGetData(nullptr), E_POINTER);
  EXPECT_EQ(data->GetData(&hdrop, nullptr), E_POINTER);

  STGMEDIUM medium{};
  ASSERT_EQ(data->GetData(&hdrop, &medium), S_OK);
  ASSERT_EQ(medium.tymed, DWORD(TYMED_HGLOBAL));
  EXPECT_EQ(medium.pUnkForRelease, nullptr);
  // The block as written: a 20-byte header, the wide path and a second NUL; read back by the
  // shell's own reader.
  ASSERT_EQ(GlobalSize(medium.hGlobal), 20 + (wcslen(kPath) + 1) * 2 + 2);
  const auto* drop = static_cast<const DROPFILES*>(GlobalLock(medium.hGlobal));
  // pFiles is the offset of the first name, just past the 20-byte DROPFILES header.
  EXPECT_EQ(drop->pFiles, 20u);
  EXPECT_TRUE(drop->fWide);
  EXPECT_EQ(drop->pt.x, 0);
  EXPECT_FALSE(drop->fNC);
  GlobalUnlock(medium.hGlobal);
  auto* files = static_cast<HDROP>(medium.hGlobal);
  // Index 0xFFFFFFFF asks for the number of files rather than a name.
  EXPECT_EQ(DragQueryFileW(files, 0xFFFFFFFF, nullptr, 0), 1u);
  wchar_t read[MAX_PATH] = L"";
  DragQueryFileW(files, 0, read, MAX_PATH);
  EXPECT_STREQ(read, kPath);
  // pUnkForRelease is null, so ReleaseStgMedium frees the HGLOBAL itself.
  ReleaseStgMedium(&medium);

  EXPECT_EQ(data->GetDataHere(&hdrop, &medium), E_NOTIMPL);
  EXPECT_EQ(data->SetData(&hdrop, &medium, FALSE), E_NOTIMPL);
  FORMATETC canonical = hdrop;
  // A non-null placeholder shows that the failing call still sets the output's device to null.
  canonical.ptd = reinterpret_cast<DVTARGETDEVICE*>(1);
  EXPECT_EQ(data->GetCanonicalFormatEtc(&hdrop, &canonical), E_NOTIMPL);
  EXPECT_EQ(canonical.ptd, nullptr);
  DWORD connection = 0;
  EXPECT_EQ(data->DAdvise(&hdrop, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(data->DUnadvise(0), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(data->EnumDAdvise(nullptr), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(data->Release(), 0u);
}

TEST(DragOutTest, TheFormatListNamesTheFileListOnce) {
  auto* data = new FileDataObject(kPath);
  IEnumFORMATETC* list = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &list), S_OK);
  FORMATETC got[2] = {};
  ULONG n = 0;
  // Asking for two entries when one exists gives S_FALSE with n = 1.
  EXPECT_EQ(list->Next(2, got, &n), S_FALSE);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(got[0].cfFormat, CF_HDROP);
  EXPECT_EQ(got[0].tymed, DWORD(TYMED_HGLOBAL));
  EXPECT_EQ(got[0].lindex, -1);
  list->Release();
  // A non-null placeholder shows that the refused direction sets the output to null.
  list = reinterpret_cast<IEnumFORMATETC*>(1);
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &list), E_NOTIMPL);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, nullptr), E_POINTER);
  data->Release();
}

TEST(DragOutTest, InterfacesAndReferences) {
  auto* data = new FileDataObject(kPath);
  void* out = nullptr;
  // Each successful QueryInterface adds a reference: with the creating one that makes 3, so the
  // Releases below count 2, 1, 0.
  EXPECT_EQ(data->QueryInterface(IID_IDataObject, &out), S_OK);
  EXPECT_EQ(out, static_cast<IDataObject*>(data));
  EXPECT_EQ(data->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(data->QueryInterface(IID_IDropSource, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(data->QueryInterface(IID_IDataObject, nullptr), E_POINTER);
  EXPECT_EQ(data->Release(), 2u);
  EXPECT_EQ(data->Release(), 1u);
  EXPECT_EQ(data->Release(), 0u);

  // The successful QueryInterface below raises the count to 2, so the first Release leaves 1 and
  // the last gives 0.
  auto* source = new DropSource;
  EXPECT_EQ(source->QueryInterface(IID_IDropSource, &out), S_OK);
  EXPECT_EQ(source->QueryInterface(IID_IDataObject, &out), E_NOINTERFACE);
  EXPECT_EQ(source->Release(), 1u);
  // Escape cancels even with the left button held; without it, the drag drops once the left button
  // is up, whatever else is held, and goes on while it is down.
  EXPECT_EQ(source->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_RBUTTON), DRAGDROP_S_DROP);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  EXPECT_EQ(source->Release(), 0u);
}

}  // namespace
