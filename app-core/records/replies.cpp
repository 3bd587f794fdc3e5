/*
 * Turns reply records into JSON objects through RecordWriter. The writers nest: an edit reply
 * contains a document summary, which contains a list of page infos. They only read their argument,
 * so a record can be written again.
 */
#include "records/replies.hpp"

#include "records/geometry.hpp"
#include "records/record_writer.hpp"

namespace app_core {

JsonValue write_page_info(const PageInfo& page) {
  return RecordWriter()
      .put("width", write_f32(page.width))
      .put("height", write_f32(page.height))
      .put("version", page.version)
      .done();
}

JsonValue write_doc_summary(const DocSummary& doc) {
  RecordWriter written;
  // Putting it first has no effect on the output: keys are kept in byte order, so "note" lands
  // between "name" and "pages".
  if (doc.note) written.put("note", *doc.note);
  return written
      .put("id", doc.id)
      .put("name", doc.name)
      .put("path", doc.path)
      .put_list("pages", doc.pages, write_page_info)
      .put("edits", doc.edits)
      .put("canUndo", doc.can_undo)
      .put("dirty", doc.dirty)
      .put_optional("savedTo", doc.saved_to)
      .put("locked", doc.locked)
      .put("fresh", doc.fresh)
      .done();
}

JsonValue write_edit_reply(const EditReply& reply) {
  return RecordWriter().put("doc", write_doc_summary(reply.doc)).put_optional("note", reply.note).done();
}

JsonValue write_pick_result(const PickResult& result) {
  return RecordWriter()
      .put_optional("block", result.block, write_block)
      .put_optional("why", result.why)
      .done();
}

}  // namespace app_core
