// What every engine's driver asks of the remote-control page, the same words for each engine: one
// object literal, evaluated in the page as `(<this file>).layout()` and so on.
({
  // How many of the seven button pictures loaded, and how they stand: the number of pictures in
  // each row from the top, a row being the pictures whose tops lie within a few pixels.
  layout() {
    const images = [...document.images];
    const rows = [];
    for (const image of images) {
      const top = image.getBoundingClientRect().top;
      const row = rows.find((r) => Math.abs(r.top - top) < 4);
      if (row) row.count += 1;
      else rows.push({ top, count: 1 });
    }
    rows.sort((a, b) => a.top - b.top);
    return JSON.stringify({
      pictures: images.filter((image) => image.complete && image.naturalWidth > 0).length,
      rows: rows.map((row) => row.count),
    });
  },

  // The host frame's text once it shows the answer to play/pause, else null.
  frameText() {
    const frame = window.frames['host'];
    if (!frame || !/[?&]m=pp$/.test(frame.location.href) || frame.document.readyState !== 'complete') return null;
    return frame.document.body ? frame.document.body.innerText.trim() : null;
  },
})
