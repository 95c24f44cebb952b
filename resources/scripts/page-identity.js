// Program's world of a tab: the page's address and title.
({ address: String(location.href), title: String(document.title) });
