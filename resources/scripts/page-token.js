// The token the top document of a view drew (see post.js).
String(window.orvixPageToken || '');
