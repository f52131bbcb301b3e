w = ['pear', 'apple', 'melon', 'kiwi', 'banana', 'plum', 'cherry', 'fig']
k = 'grape'
n = 0
for i in range(1, 5000001):
    t = w[i % 8]
    if t > 'm':
        n = n + 1
    elif t == 'kiwi' or t < k:
        n = n + 2
print(n)
