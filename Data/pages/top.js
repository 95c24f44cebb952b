// The header page's texts in the user's language, once its elements exist.
if (window.orvixTr) window.orvixTr.page();
